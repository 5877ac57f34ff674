; missing_ram_bug.asm fixed for the 8051: the buffer at 40H, in the
; lower 128 bytes that every 8051 has.

BUF	= 0x40

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0030
start:
	mov sp,#0x60
loop:
	mov r0,#BUF
	mov r7,#16
keep:	mov a,p3
	anl a,#0x3c		; the four keys
	mov @r0,a
	inc r0
	djnz r7,keep

	; AND the readings together: a key pressed in any of them
	; leaves its bit 0, which lights the LED on the same bit of P1
	mov r1,#BUF
	mov r7,#16
	mov a,#0xff
sum:	anl a,@r1
	inc r1
	djnz r7,sum
	orl a,#0xc3
	mov p1,a
	sjmp loop
