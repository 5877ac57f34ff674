; Idle mode: the program sets PCON.IDL and the CPU stops until timer 0's
; interrupt wakes it; the handler runs, and its RETI returns to the
; instruction after the one that set IDL. That instruction is a NOP, so
; that what the main code reads afterwards does not hang on whether the
; handler comes before or after it. Done five times, the timer in
; mode 1 reloaded by its handler (2000 counts), while timer 1 runs on
; through idle as a clock.
;
; P1 counts the wake-ups; for each, the main code keeps how many handler
; entries it has seen (0x30 on) and timer 1's low byte (0x38 on) in
; internal RAM. Ends at _done.

WAKES	= 0x2f

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x000b		; timer 0
	ljmp timer0_isr

	.org 0x0030
start:
	mov r0,#0x7f		; internal RAM cleared, as C start-up code would
	clr a
99$:	mov @r0,a
	djnz r0,99$
	mov sp,#0x60
	mov WAKES,#0
	mov p1,#0
	mov r0,#0x30
	mov r1,#0x38
	mov tmod,#0x11		; both 16-bit
	mov th0,#>(-2000)
	mov tl0,#<(-2000)
	mov th1,#0
	mov tl1,#0
	mov ie,#0x82		; EA, ET0
	mov tcon,#0x50

	mov r7,#5
sleep:	orl pcon,#0x01		; idle until the next interrupt
	nop
	mov @r0,WAKES		; first thing after the wake-up
	inc r0
	mov @r1,tl1
	inc r1
	djnz r7,sleep

	clr ea
	mov tcon,#0
	mov a,pcon		; IDL cleared by the interrupt
_done::
	sjmp _done

timer0_isr:
	clr tr0
	mov th0,#>(-2000)
	mov tl0,#<(-2000)
	setb tr0
	inc WAKES
	mov p1,WAKES
	reti
