; Sends "Hello" at 9600 baud (timer 1 in mode 2, TH1 = FDH on 11.0592
; MHz). The learner writes each character to SBUF (_bug) without waiting
; for TI: each write lands while the byte before is still going out, and
; the terminal receives only pieces.

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0030
start:
	mov sp,#0x60
	mov tmod,#0x20		; timer 1, 8-bit auto-reload
	mov th1,#0xfd
	mov tl1,#0xfd
	setb tr1
	mov scon,#0x50		; mode 1, receiver on
	mov dptr,#text
send:
	clr a
	movc a,@a+dptr
	jz done
_bug::	mov sbuf,a
	inc dptr
	sjmp send
done:	sjmp done

text:	.ascii "Hello"
	.db 13, 10, 0
