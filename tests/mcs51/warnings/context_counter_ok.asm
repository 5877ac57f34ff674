; The textbook way to blink an LED once a second from timer 0: the
; interrupt routine counts twenty 50 ms ticks in R2, which belongs to it
; alone (the main program sets it up once and never touches it again),
; while the main program copies the keys on P3 to P2 through A, which the
; routine leaves alone. Nothing is wrong here: R2 changes in every
; interrupt, but no one else uses it.

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x000b		; timer 0
	ljmp t0_isr

	.org 0x0030
start:
	mov sp,#0x60
	mov r2,#20
	mov tmod,#0x01		; timer 0, 16 bits
	mov th0,#0x4c		; 50 ms at 11.0592 MHz
	mov tl0,#0x00
	mov ie,#0x82		; EA, ET0
	setb tr0
loop:
	mov a,p3
	anl a,#0x3c		; the four keys
	mov p2,a
	sjmp loop

t0_isr:
	mov th0,#0x4c
	mov tl0,#0x00
	djnz r2,1$
	mov r2,#20
	cpl p1.0
1$:	reti
