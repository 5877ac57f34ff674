; sbuf_busy_bug.asm fixed: after each write to SBUF the program waits
; for TI, the end of the byte, and clears it for the next.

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
	mov sbuf,a
	jnb ti,.		; until the byte is out
	clr ti
	inc dptr
	sjmp send
done:	sjmp done

text:	.ascii "Hello"
	.db 13, 10, 0
