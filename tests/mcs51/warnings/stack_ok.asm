; stack_bug.asm fixed: the running light goes back to its start with
; AJMP, and the stack stays where it is.

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0030
start:
	mov sp,#0x60
	mov a,#0xfe
main:
	mov p1,a
	mov r7,#200		; about 0.1 s
1$:	mov r6,#230
2$:	djnz r6,2$
	djnz r7,1$
	rl a
	ajmp main
