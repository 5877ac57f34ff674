; runaway_bug.asm fixed: the program ends in a loop of its own.

	.area CSEG (ABS,CODE)
	.org 0x0000
	mov p1,#0xf0
	mov p0,#0x20		; the segments of 8
	mov p2,#0xbf		; LED1
done:	sjmp done		; stop here
