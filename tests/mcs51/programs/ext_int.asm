; External interrupts driven by the program itself: the INT0 and INT1
; pins are P3.2 and P3.3, and with nothing else on them they follow what
; the program writes to the port latch.
;
; INT0 is edge-triggered (IT0=1): each 1-to-0 change raises one
; interrupt however long the pin stays low, and one edge seen while EX0
; is off is remembered in IE0 and taken when EX0 comes on. INT1 is
; level-triggered (IT1=0): its handler keeps being entered while the pin
; is low, and lets the pin go on its third entry. It then clears IE1 as
; well, since the request seen while the pin was still low must not be
; taken once more after the RETI.
;
; Each entry appends the handler's mark (0x01 INT0, 0x11 INT1) and the
; TCON it saw to internal RAM from 0x40 (pointer at 0x3f); the counts are
; at 0x30 (INT0) and 0x31 (INT1), mirrored on P1 and P2. Ends at _done.

CNT0	= 0x30
CNT1	= 0x31
LOGP	= 0x3f

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x0003		; INT0
	ljmp int0_isr
	.org 0x0013		; INT1
	ljmp int1_isr

	.org 0x0030
start:
	mov r0,#0x7f		; internal RAM cleared, as C start-up code would
	clr a
99$:	mov @r0,a
	djnz r0,99$
	mov sp,#0x60
	mov CNT0,#0
	mov CNT1,#0
	mov LOGP,#0x40
	mov p1,#0
	mov p2,#0
	mov p3,#0xff
	mov tcon,#0x01		; IT0: INT0 on edges, INT1 on level
	mov ie,#0x85		; EA, EX1, EX0

; ---- three short pulses on INT0, three interrupts
	mov r7,#3
1$:	clr p3.2
	nop
	nop
	setb p3.2
	nop
	nop
	djnz r7,1$

; ---- a long low level on INT0 is still one interrupt
	clr p3.2
	mov r7,#20
2$:	djnz r7,2$
	setb p3.2
	nop

; ---- an edge while EX0 is off waits in IE0
	clr ex0
	clr p3.2
	nop
	setb p3.2
	mov r7,#10
3$:	djnz r7,3$
	mov a,tcon		; IE0 still set
	mov 0x32,a
	setb ex0		; taken now
	nop
	nop

; ---- INT1 held low: entered again and again until its handler lets go
	clr p3.3
	mov r7,#30
4$:	djnz r7,4$
	mov 0x33,tcon

; ---- INT1 low while EA is off: nothing until EA comes back
	clr ea
	mov CNT1,#0
	clr p3.3
	nop
	nop
	nop
	setb ea
	mov r7,#30
5$:	djnz r7,5$

	clr ea
_done::
	sjmp _done

int0_isr:
	push acc
	push psw
	inc CNT0
	mov p1,CNT0
	mov a,#0x01
	acall note
	pop psw
	pop acc
	reti

int1_isr:
	push acc
	push psw
	inc CNT1
	mov p2,CNT1
	mov a,#0x11
	acall note
	mov a,CNT1
	cjne a,#3,1$
	setb p3.3		; third time: release the pin
	clr ie1
1$:	pop psw
	pop acc
	reti

; Appends the mark in A and the TCON seen now.
note:
	push 0x00		; R0 of bank 0
	mov r0,LOGP
	mov @r0,a
	inc r0
	mov @r0,tcon
	inc r0
	mov LOGP,r0
	pop 0x00
	ret
