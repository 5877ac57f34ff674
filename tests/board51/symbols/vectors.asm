; An assembly program that places itself, as a learner's first ones do: the
; vectors, the main loop and the timer 0 routine at fixed addresses, and a
; counter in direct RAM.
	.area VECT (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x000b
	ljmp timer0

	.area PROG (ABS,CODE)
	.org 0x0040
start:
	mov sp,#0x60
	mov tmod,#0x01
	setb et0
	setb tr0
	setb ea
loop:	mov a,ticks
	mov p1,a
	sjmp loop

timer0::
	inc ticks
	reti

	.area RAM (ABS,DATA)
	.org 0x30
ticks:	.ds 1
