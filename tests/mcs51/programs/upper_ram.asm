; The 8052's upper 128 bytes of internal RAM (0x80-0xff): reached only
; indirectly (@R0, @R1, the stack), while direct addresses there stay the
; SFRs. Fills the upper bytes with a pattern, sums them back, shows that
; the RAM byte at 0x90 and P1 (SFR 0x90) are two different things, and
; runs the stack up there through nested calls, pushes and an interrupt.
;
; The sum is at 0x30 (low) and 0x31 (high) in internal RAM and on P1 and
; P2. Ends at _done.

SUML	= 0x30
SUMH	= 0x31
DEPTH	= 0x32
ISRSP	= 0x33			; SP seen inside the timer handler
MAXSP	= 0x34

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x000b		; timer 0
	ljmp timer0_isr

	.org 0x0030
start:
	mov r0,#0xff		; all 256 bytes cleared, as C start-up code would
	clr a
99$:	mov @r0,a
	djnz r0,99$
	mov sp,#0xc0		; the stack in the upper half
	mov p1,#0x00
	mov p2,#0x00

; ---- fill 0x80..0xff: byte n holds n xor 0x5a
	mov r0,#0x80
1$:	mov a,r0
	xrl a,#0x5a
	mov @r0,a
	inc r0
	cjne r0,#0x00,1$	; wraps from 0xff

; ---- direct 0x90 is P1, indirect 0x90 is RAM
	mov p1,#0x11
	mov r1,#0x90
	mov a,@r1		; 0xca, not 0x11
	mov 0x35,a
	mov @r1,#0x77
	mov 0x36,p1		; still 0x11
	mov a,#0x90 ^ 0x5a
	mov @r1,a		; put the pattern back

; ---- sum them back through R1
	mov SUML,#0
	mov SUMH,#0
	mov r1,#0x80
2$:	mov a,@r1
	add a,SUML
	mov SUML,a
	clr a
	addc a,SUMH
	mov SUMH,a
	inc r1
	cjne r1,#0x00,2$

; ---- the stack up there: nested calls, pushes, and a timer interrupt
; taken while deep in them
	mov DEPTH,#0
	mov MAXSP,sp
	mov tmod,#0x02
	mov th0,#0
	mov tl0,#0xd0		; 48 counts: lands during the recursion
	mov ie,#0x82
	setb tr0
	mov r7,#12
	acall recurse
	clr tr0
	clr ea
	mov 0x37,sp		; back at 0xc0

	mov p1,SUML
	mov p2,SUMH
_done::
	sjmp _done

; Calls itself R7 times, pushing a byte of its own each time.
recurse:
	push 0x07		; R7 of bank 0
	inc DEPTH
	mov a,sp
	cjne a,MAXSP,3$
3$:	jc 4$
	mov MAXSP,sp
4$:	djnz r7,5$
	sjmp 6$
5$:	acall recurse
6$:	pop 0x07
	ret

timer0_isr:
	clr tr0
	mov ISRSP,sp
	push acc
	push psw
	mov a,@r0		; whatever R0 points at, read and left alone
	pop psw
	pop acc
	reti
