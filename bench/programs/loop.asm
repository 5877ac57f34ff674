; The kind of loop a first assembler exercise is made of: three nested
; DJNZ counts around a little register arithmetic, as in a software delay
; that does some work on the way. Every register it reads is set first, so
; that the run does not depend on what RAM held at power-on.
;
; Runs forever. `_lap` marks the top of each round (324,043 machine
; cycles), where the benchmark can stop a simulator after a count of rounds.

SUM	= 0x30			; running totals in internal RAM
ROUNDS	= 0x31

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0030
start:
	mov sp,#0x5f
	mov psw,#0
	clr a
	mov r0,a
	mov r1,a
	mov r2,a
	mov r3,a
	mov r4,a
	mov SUM,a
	mov ROUNDS,a

_lap::
	mov r7,#10
outer:
	mov r6,#40
middle:
	mov r5,#100
inner:
	mov a,r0		; r0 += r1 + 0x35 with carry, r1 counts up
	add a,r1
	inc r1
	addc a,#0x35
	mov r0,a
	inc SUM
	djnz r5,inner		; 8 cycles a pass
	mov a,r2		; r2:r3 += SUM, 16 bits
	add a,SUM
	mov r2,a
	clr a
	addc a,r3
	mov r3,a
	inc r4
	djnz r6,middle
	inc ROUNDS
	djnz r7,outer
	sjmp _lap
