; Bit instructions on the bit-addressable RAM (0x20-0x2f) and on SFR bits
; (ACC, B, PSW, P1), the carry as a one-bit accumulator, the bit tests
; that jump, and read-modify-write instructions on port 1, which act on
; the port's latch rather than on its pins.
;
; Each result is kept in internal RAM from 0x40 on through R0; P1 is left
; with the last port result. Ends at _done.

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0040
start:
	mov r0,#0x7f		; internal RAM cleared, as C start-up code would
	clr a
99$:	mov @r0,a
	djnz r0,99$
	mov sp,#0x70
	mov r0,#0x40		; next result byte
	mov 0x20,#0x00
	mov 0x21,#0xff
	mov 0x22,#0xc6
	mov 0x23,#0x00
	mov 0x2f,#0x5a

; ---- SETB, CLR, CPL on RAM bits; the bytes show which bit moved
	setb 0x00		; 0x20.0
	setb 0x07		; 0x20.7
	cpl 0x03		; 0x20.3 from 0 to 1
	mov @r0,0x20		; 0x89
	inc r0
	clr 0x08		; 0x21.0
	clr 0x0f		; 0x21.7
	cpl 0x0c		; 0x21.4 from 1 to 0
	mov @r0,0x21		; 0x6e
	inc r0
	cpl 0x7f		; 0x2f.7 from 0
	cpl 0x78		; 0x2f.0 from 0
	setb 0x79		; 0x2f.1 already 1
	mov @r0,0x2f		; 0xdb
	inc r0

; ---- MOV C,bit and MOV bit,C copy one bit through the carry
	mov c,0x7f		; 1
	mov 0x10,c		; 0x22.0
	clr c
	mov 0x17,c		; 0x22.7
	mov c,0x08		; 0
	cpl c
	mov 0x13,c		; 0x22.3
	mov @r0,0x22		; 0x4f
	inc r0

; ---- ANL and ORL with the carry, plain and complemented
	setb 0x18		; 0x23.0 = 1
	clr 0x19		; 0x23.1 = 0
	mov a,#0
	setb c
	anl c,0x18		; 1
	rlc a
	setb c
	anl c,0x19		; 0
	rlc a
	setb c
	anl c,/0x19		; 1
	rlc a
	setb c
	anl c,/0x18		; 0
	rlc a
	clr c
	orl c,0x19		; 0
	rlc a
	clr c
	orl c,0x18		; 1
	rlc a
	clr c
	orl c,/0x18		; 0
	rlc a
	clr c
	orl c,/0x19		; 1
	rlc a
	mov @r0,a		; 10100101
	inc r0

; ---- SFR bits: ACC, B, PSW
	mov a,#0x00
	setb acc.0		; parity follows the bit set in A
	mov @r0,psw
	inc r0
	setb acc.7
	cpl acc.3
	mov @r0,a		; 0x89
	inc r0
	mov @r0,psw		; three bits: P set
	inc r0
	mov b,#0x0f
	clr b.0
	setb b.7
	cpl b.4
	mov @r0,b		; 0x9e
	inc r0
	mov c,b.7
	mov acc.6,c
	mov c,b.0
	mov acc.0,c
	mov @r0,a		; 0xc8
	inc r0
	mov 0x0a,#0x99		; R2 of bank 1
	setb f0			; PSW.5, the user flag
	setb psw.1		; the other spare PSW bit
	orl psw,#0x08		; bank 1
	mov a,psw
	mov b,r2		; bank 1's R2
	anl psw,#0xe7		; back to the bank whose R0 holds the pointer
	mov @r0,a
	inc r0
	mov @r0,b
	inc r0
	clr f0
	clr psw.1
	setb ov			; PSW.2 set and cleared by hand
	mov c,ov
	clr ov
	mov acc.1,c
	mov @r0,a
	inc r0
	mov @r0,psw
	inc r0
	setb cy			; CY by its PSW address
	mov @r0,psw
	inc r0
	clr c

; ---- JB, JNB and JBC
	mov 0x24,#0x81		; bits 0x20 and 0x27 set
	mov a,#0
	jb 0x20,1$
	orl a,#0x01		; not taken
1$:	jnb 0x21,2$
	orl a,#0x02
2$:	jb 0x21,3$
	orl a,#0x04		; falls through
3$:	jnb 0x27,4$
	orl a,#0x08		; falls through
4$:	jbc 0x27,5$		; taken, and clears the bit
	orl a,#0x10
5$:	jbc 0x27,6$		; now clear: not taken
	orl a,#0x20
6$:	mov @r0,a		; 0x2c
	inc r0
	mov @r0,0x24		; 0x01
	inc r0
	mov b,#0x02
	jbc b.1,7$		; JBC on an SFR bit
	mov b,#0xee
7$:	mov @r0,b		; 0x00
	inc r0
	mov a,#0x80
	jb acc.7,8$
	mov a,#0xee
8$:	jnb acc.6,9$
	mov a,#0xee
9$:	jbc acc.7,10$
	mov a,#0xee
10$:	mov @r0,a		; 0x00
	inc r0
	setb c
	jc 11$
	mov a,#0xee
11$:	clr c
	jnc 12$
	mov a,#0xee
12$:	mov @r0,a
	inc r0

; ---- Port 1: the latch is what read-modify-write instructions read
	mov p1,#0xff
	anl p1,#0xf0		; 0xf0
	mov @r0,p1
	inc r0
	orl p1,#0x05		; 0xf5
	mov @r0,p1
	inc r0
	xrl p1,#0xff		; 0x0a
	mov @r0,p1
	inc r0
	cpl p1.0		; 0x0b
	mov @r0,p1
	inc r0
	inc p1			; 0x0c
	mov @r0,p1
	inc r0
	dec p1			; 0x0b
	dec p1			; 0x0a
	mov @r0,p1
	inc r0
	setb p1.7		; 0x8a
	clr p1.1		; 0x88
	mov @r0,p1
	inc r0
	mov c,p1.3
	mov p1.4,c		; 0x98
	mov @r0,p1
	inc r0
	mov a,#0x3c
	anl p1,a		; 0x18
	orl p1,a		; 0x3c
	xrl p1,a		; 0x00
	mov @r0,p1
	inc r0
	mov p1,#0x01
	jbc p1.0,13$		; clears the latch bit when taken
	mov p1,#0xee
13$:	mov @r0,p1		; 0x00
	inc r0
	mov p1,#0x80
	djnz p1,14$		; 0x7f, jumps
14$:	mov @r0,p1
	inc r0
	mov a,#0x55
	xch a,p1		; reads the pins, not a read-modify-write
	mov @r0,a
	inc r0
	mov @r0,p1
	inc r0

	mov p1,#0xa5
	mov a,r0		; one past the last result
_done::
	sjmp _done
