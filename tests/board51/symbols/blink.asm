; An assembly routine the C program calls: a global label a C name reaches,
; and a local one.
	.module blink
	.globl _blink
	.area CSEG (CODE)
_blink::
	cpl p1.0
	mov r7,#10
wait:	djnz r7,wait
	ret
