; Lights the LEDs on P1.0-P1.3 and shows 8 on LED1, and stops there, the
; learner thinks. Nothing stops it: after the last instruction the
; processor goes on into code memory where nothing was loaded (_bug),
; runs the erased bytes up to FFFFH and starts the program again.

	.area CSEG (ABS,CODE)
	.org 0x0000
	mov p1,#0xf0
	mov p0,#0x20		; the segments of 8
	mov p2,#0xbf		; LED1
_bug::
