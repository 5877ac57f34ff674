; A running light on P1 whose timer 0 interrupt also blinks P1.7 once a
; second. The learner's interrupt routine counts its 50 ms ticks through A
; and never saves it: A is the main program's light pattern, so the light
; jumps to whatever the count was whenever an interrupt lands between
; `rl a` and `mov p1,a`. The RETI (_bug) leaves A changed.

TICKS	= 0x30

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start
	.org 0x000b		; timer 0
	ljmp t0_isr

	.org 0x0030
start:
	mov sp,#0x60
	mov TICKS,#0
	mov tmod,#0x01		; timer 0, 16 bits
	mov th0,#0x4c		; 46080 counts: 50 ms at 11.0592 MHz
	mov tl0,#0x00
	setb et0
	setb ea
	setb tr0
	mov a,#0xfe		; the light: one 0 bit going round
loop:
	mov p1,a
	acall delay
	rl a
	sjmp loop

; About 0.1 s; uses R6 and R7.
delay:
	mov r7,#200
1$:	mov r6,#230
2$:	djnz r6,2$
	djnz r7,1$
	ret

t0_isr:
	mov th0,#0x4c
	mov tl0,#0x00
	mov a,TICKS		; A was never saved
	inc a
	mov TICKS,a
	cjne a,#20,1$
	mov TICKS,#0
	cpl p1.7
1$:
_bug::	reti
