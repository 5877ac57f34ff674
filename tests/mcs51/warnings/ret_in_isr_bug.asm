; Blinks the LED on P1.0 once a second from timer 0's interrupt, twenty
; 50 ms ticks to a second. The learner ends the interrupt routine with RET
; (_bug), as a subroutine: the interrupt system still believes timer 0's
; interrupt is being served, so it is never taken again and the LED never
; changes after the first tick.

TICKS	= 0x30

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x000b		; timer 0
	ljmp t0_isr

	.org 0x0030
start:
	mov sp,#0x60
	mov TICKS,#20
	mov tmod,#0x01		; timer 0, 16 bits
	mov th0,#0x4c		; 50 ms at 11.0592 MHz
	mov tl0,#0x00
	mov ie,#0x82		; EA, ET0
	setb tr0
	sjmp .

t0_isr:
	mov th0,#0x4c
	mov tl0,#0x00
	djnz TICKS,1$
	mov TICKS,#20
	cpl p1.0
1$:
_bug::	ret
