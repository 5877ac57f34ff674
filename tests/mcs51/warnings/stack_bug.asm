; A running light on P1 that goes back to its start with ACALL where the
; learner meant AJMP: every pass leaves a return address on the stack.
; From SP = 60H the stack reaches the top of the 8051's internal RAM on
; the seventeenth pass, at the ACALL (_bug).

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
_bug::	acall main		; meant: ajmp main
