; Serial port mode 2: nine bits at a fixed rate, fosc/64 and then, with
; SMOD set, fosc/32. The ninth bit (TB8) carries each byte's even parity,
; taken from PSW.P. Transmits by polling TI.
;
; P1 counts the bytes sent; the SCON seen after each byte is kept in
; internal RAM from 0x30. Ends at _done.

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0030
start:
	mov r0,#0x7f		; internal RAM cleared, as C start-up code would
	clr a
99$:	mov @r0,a
	djnz r0,99$
	mov sp,#0x60
	mov p1,#0
	mov r0,#0x30
	mov pcon,#0x00
	mov scon,#0x80		; mode 2, receiver off
	mov dptr,#bytes
	mov r7,#0

next:	mov a,r7
	movc a,@a+dptr
	jz half_done
	mov c,p			; parity of A as the ninth bit
	mov tb8,c
	clr ti
	mov sbuf,a
1$:	jnb ti,1$
	mov @r0,scon
	inc r0
	inc r7
	mov p1,r7
	sjmp next

half_done:
	mov a,pcon
	jb acc.7,finished
	orl pcon,#0x80		; SMOD: twice as fast
	inc r7			; the second string, after the zero
	sjmp next

finished:
	clr ti
_done::
	sjmp _done

bytes:
	.db 0x55, 0x01, 0x80, 0xff, 0x00
	.db 0x3c, 0xa5, 0x0f, 0x00
