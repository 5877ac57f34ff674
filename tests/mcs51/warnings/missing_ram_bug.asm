; Sixteen readings of the keys on P3 kept in a buffer, then each key
; pressed in any of them shown by its LED on P1. The learner's book was
; written for the 8052 and puts the buffer at 80H, in the upper 128 bytes
; of internal RAM: the 8051 has none there, so the writes through R0
; (_bug) are lost, the reads through R1 give FFH and no LED ever lights.

BUF	= 0x80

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
_bug::	mov @r0,a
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
