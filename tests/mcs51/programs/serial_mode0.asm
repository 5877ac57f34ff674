; Serial port mode 0, the shift register: eight bits out on RXD, clocked
; by TXD, one bit every machine cycle. Transmits four bytes by polling TI;
; the time each took, read from timer 0 running beside, is kept too.
;
; P1 counts the bytes sent; timer 0's low byte after each byte is kept in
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
	mov scon,#0x00		; mode 0, receiver off
	mov tmod,#0x02		; timer 0 counts machine cycles, 8-bit reload
	mov th0,#0
	mov tl0,#0
	setb tr0
	mov dptr,#bytes
	mov r7,#0

next:	mov a,r7
	movc a,@a+dptr
	clr ti
	mov tl0,#0
	mov sbuf,a
1$:	jnb ti,1$
	mov @r0,tl0
	inc r0
	inc r7
	mov p1,r7
	cjne r7,#4,next

	clr tr0
	clr ti
	mov a,scon
_done::
	sjmp _done

bytes:
	.db 0xa5, 0x00, 0xff, 0x81
