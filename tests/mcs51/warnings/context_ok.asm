; The running light of context_bug.asm with its interrupt routine fixed:
; it saves A and PSW (the CJNE changes CY) on entry and restores them in
; the reverse order before RETI.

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
	push acc
	push psw
	mov th0,#0x4c
	mov tl0,#0x00
	mov a,TICKS
	inc a
	mov TICKS,a
	cjne a,#20,1$
	mov TICKS,#0
	cpl p1.7
1$:	pop psw
	pop acc
	reti
