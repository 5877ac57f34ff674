; Arithmetic, data movement and control flow, one flag case at a time.
;
; Every interesting result goes through `log`, which appends A and PSW to
; a record in external RAM from 0x0100 on (two bytes per entry, pointer in
; LOGH:LOGL), so a run that goes wrong shows where. Register banks, the
; stack and a few scratch bytes end in internal RAM as they were left.
; Ends at _done.

LOGH	= 0x7e			; next free byte of the record in external RAM
LOGL	= 0x7f
TMP	= 0x30			; scratch operands in internal RAM
TMP2	= 0x31

	.area CSEG (ABS,CODE)
	.org 0x0000
	ljmp start

	.org 0x0040
start:
	mov r0,#0x7f		; internal RAM cleared, as C start-up code would
	clr a
99$:	mov @r0,a
	djnz r0,99$
	mov sp,#0x50		; above the banks, the bits and the scratch bytes
	mov psw,#0
	mov LOGH,#0x01
	mov LOGL,#0x00

; ---- ADD: every mix of CY, AC, OV, through each addressing mode
	mov a,#0x00
	add a,#0x00		; nothing
	acall log
	mov a,#0x0f
	add a,#0x01		; AC
	acall log
	mov a,#0x7f
	add a,#0x01		; OV, AC
	acall log
	mov a,#0x80
	add a,#0x80		; CY, OV
	acall log
	mov a,#0xff
	add a,#0x01		; CY, AC
	acall log
	mov a,#0x40
	add a,#0x40		; OV
	acall log
	mov a,#0xc0
	add a,#0xc0		; CY
	acall log
	mov a,#0x88
	add a,#0x88		; CY, AC, OV
	acall log
	mov TMP,#0x3c
	mov a,#0x45
	add a,TMP		; direct
	acall log
	mov r0,#TMP
	mov a,#0xc4
	add a,@r0		; @Ri: 0xc4+0x3c = 0x100
	acall log
	mov r5,#0x9b
	mov a,#0x9b
	add a,r5		; Rn: two negatives to a positive
	acall log

; ---- ADDC: the carry in changes each case
	clr c
	mov a,#0xff
	addc a,#0x00		; no carry in, nothing
	acall log
	setb c
	mov a,#0xff
	addc a,#0x00		; carry in ripples all the way: CY, AC
	acall log
	setb c
	mov a,#0x7f
	addc a,#0x00		; OV, AC from the carry alone
	acall log
	setb c
	mov a,#0x0e
	addc a,#0x01		; AC
	acall log
	setb c
	mov a,#0x80
	addc a,#0x7f		; 0x100: CY, AC, no OV
	acall log
	setb c
	mov TMP,#0x22
	mov a,#0x33
	addc a,TMP
	acall log
	setb c
	mov r1,#TMP
	mov a,#0xdd
	addc a,@r1		; 0xdd+0x22+1 = 0x100
	acall log
	clr c
	mov r6,#0xc0
	mov a,#0xbf
	addc a,r6
	acall log

; ---- SUBB: borrows out of both nibbles, and signed overflow both ways
	clr c
	mov a,#0x00
	subb a,#0x01		; CY, AC
	acall log
	clr c
	mov a,#0x80
	subb a,#0x01		; OV, AC
	acall log
	clr c
	mov a,#0x7f
	subb a,#0xff		; CY, OV
	acall log
	clr c
	mov a,#0x10
	subb a,#0x01		; AC
	acall log
	setb c
	mov a,#0x50
	subb a,#0x20		; AC from the borrow in
	acall log
	setb c
	mov a,#0x00
	subb a,#0x00		; CY, AC from the borrow in
	acall log
	clr c
	mov a,#0x80
	subb a,#0x7f		; OV, AC
	acall log
	clr c
	mov a,#0x55
	subb a,#0x55		; zero, nothing
	acall log
	setb c
	mov TMP,#0x0f
	mov a,#0x30
	subb a,TMP
	acall log
	clr c
	mov r0,#TMP
	mov a,#0x0e
	subb a,@r0
	acall log
	setb c
	mov r7,#0x81
	mov a,#0x7f
	subb a,r7
	acall log

; ---- DA A after BCD additions, and on values no BCD addition gives
	mov a,#0x19
	add a,#0x28		; 0x41 with AC
	da a			; 47
	acall log
	mov a,#0x99
	add a,#0x01		; 0x9a
	da a			; 00, CY
	acall log
	mov a,#0x56
	add a,#0x67		; 0xbd
	da a			; 23, CY
	acall log
	mov a,#0x80
	add a,#0x90		; 0x10 with CY
	da a			; 70, CY kept
	acall log
	mov a,#0x99
	add a,#0x99		; 0x32 with CY and AC
	da a			; 98, CY
	acall log
	mov a,#0x09
	add a,#0x09		; 0x12 with AC
	da a			; 18
	acall log
	setb c
	mov a,#0x49
	addc a,#0x50		; 0x9a
	da a			; 00, CY
	acall log
	mov a,#0x12
	add a,#0x34
	da a			; already decimal: unchanged
	acall log
	mov psw,#0
	mov a,#0x9a
	da a			; both nibbles corrected
	acall log
	mov psw,#0
	mov a,#0xfa		; low correction carries out of the byte
	da a
	acall log
	mov psw,#0x80		; CY only
	mov a,#0x00
	da a			; 60, CY kept
	acall log
	mov psw,#0x40		; AC only
	mov a,#0x00
	da a			; 06
	acall log
	mov psw,#0xc4		; CY, AC and OV: OV is left alone
	mov a,#0xa5
	da a
	acall log

; ---- MUL AB and DIV AB
	mov a,#0x0a
	mov b,#0x0b
	mul ab			; 0x006e: no OV
	acall log
	mov a,b
	acall log
	setb c
	mov a,#0x50
	mov b,#0xa0
	mul ab			; 0x3200: OV, CY cleared
	acall log
	mov a,b
	acall log
	mov a,#0xff
	mov b,#0xff
	mul ab			; 0xfe01
	acall log
	mov a,b
	acall log
	mov a,#0x00
	mov b,#0x37
	mul ab			; zero
	acall log
	setb c
	mov a,#0xfb
	mov b,#0x12
	div ab			; 13 remainder 17, CY and OV cleared
	acall log
	mov a,b
	acall log
	mov a,#0x07
	mov b,#0x09
	div ab			; 0 remainder 7
	acall log
	mov a,b
	acall log
	mov a,#0xff
	mov b,#0x01
	div ab
	acall log
	mov a,b
	acall log
	setb c
	mov a,#0x5a
	mov b,#0x00
	div ab			; by zero: OV
	acall log
	mov a,b
	acall log

; ---- INC and DEC in each mode; no flag but P changes
	mov a,#0xff
	inc a
	acall log
	dec a
	acall log
	mov r2,#0x7f
	inc r2
	mov a,r2
	acall log
	mov r2,#0x00
	dec r2
	mov a,r2
	acall log
	mov TMP,#0xff
	inc TMP
	mov a,TMP
	acall log
	dec TMP
	dec TMP
	mov a,TMP
	acall log
	mov r0,#TMP2
	mov @r0,#0x0f
	inc @r0
	mov a,@r0
	acall log
	dec @r0
	dec @r0
	mov a,@r0
	acall log
	push dph
	push dpl
	mov dptr,#0x00ff
	inc dptr		; carry into DPH
	mov a,dph
	acall log
	mov a,dpl
	acall log
	mov dptr,#0xffff
	inc dptr		; wraps to 0
	mov a,dph
	orl a,dpl
	acall log
	pop dpl
	pop dph

; ---- Rotates and SWAP
	clr c
	mov a,#0x81
	rl a
	acall log
	rr a
	acall log
	rr a
	acall log
	clr c
	mov a,#0x81
	rlc a			; bit 7 to CY, CY to bit 0
	acall log
	rlc a
	acall log
	setb c
	mov a,#0x02
	rrc a
	acall log
	rrc a
	acall log
	rrc a
	acall log
	mov a,#0x3c
	swap a
	acall log
	mov a,#0xa5
	swap a
	acall log

; ---- Logic operations, each form
	mov a,#0xf0
	anl a,#0x3c
	acall log
	mov TMP,#0x99
	anl a,TMP
	acall log
	mov a,#0x0f
	orl a,TMP
	acall log
	xrl a,#0xff
	acall log
	mov r0,#TMP
	mov a,#0x55
	xrl a,@r0
	acall log
	mov r3,#0x81
	orl a,r3
	acall log
	anl a,r3
	acall log
	xrl a,r3
	acall log
	mov a,#0x0f
	anl TMP,a		; 0x09
	orl TMP,#0xa0		; 0xa9
	xrl TMP,a		; 0xa6
	mov a,TMP
	acall log
	anl TMP,#0x3f
	orl TMP,a
	xrl TMP,#0x11
	mov a,TMP
	acall log
	mov a,#0x5a
	cpl a
	acall log
	clr a
	acall log

; ---- XCH and XCHD
	mov a,#0x12
	mov r4,#0x34
	xch a,r4
	acall log
	mov a,r4
	acall log
	mov TMP,#0x56
	xch a,TMP
	acall log
	mov a,TMP
	acall log
	mov r1,#TMP2
	mov @r1,#0x9c
	mov a,#0x47
	xch a,@r1
	acall log
	mov a,@r1
	acall log
	mov @r1,#0x9c
	mov a,#0x47
	xchd a,@r1		; low nibbles only: A=0x4c, @R1=0x97
	acall log
	mov a,@r1
	acall log

; ---- CJNE: CY says which was smaller, equal falls through
	mov a,#0x10
	cjne a,#0x20,1$		; A < imm: CY
	sjmp cjne_wrong
1$:	acall log
	cjne a,#0x05,2$		; A > imm: no CY
	sjmp cjne_wrong
2$:	acall log
	setb c
	cjne a,#0x10,cjne_wrong	; equal: falls through, CY cleared
	acall log
	mov TMP,#0x80
	cjne a,TMP,3$		; unsigned: 0x10 < 0x80
	sjmp cjne_wrong
3$:	acall log
	mov r0,#TMP
	cjne @r0,#0x7f,4$	; 0x80 > 0x7f
	sjmp cjne_wrong
4$:	acall log
	cjne @r0,#0x81,5$
	sjmp cjne_wrong
5$:	acall log
	mov r6,#0xff
	cjne r6,#0x00,6$
	sjmp cjne_wrong
6$:	acall log
	cjne r6,#0xff,cjne_wrong
	acall log
	sjmp cjne_done
cjne_wrong:
	mov a,#0xee
	acall log
cjne_done:

; ---- DJNZ on a register and on a direct byte, including from 0
	mov r7,#5
	clr a
7$:	inc a
	djnz r7,7$
	acall log		; 5
	mov TMP,#3
	mov a,#0x40
8$:	inc a
	djnz TMP,8$
	acall log		; 0x43
	mov r7,#0		; 256 passes
	clr a
9$:	add a,#1
	djnz r7,9$
	acall log		; 0 with CY from the last pass
	mov r5,#0
	mov r6,#4
10$:	inc r5
	djnz r6,10$
	mov a,r5
	acall log

; ---- Register banks: each bank's R0..R7 land in their own eight bytes.
; The bank changes with byte writes to PSW only (MOV, ORL, ANL, XRL).
	mov psw,#0x00
	mov r0,#0x18		; bank 0 points at bank 3
	mov r7,#0x07
	mov psw,#0x08		; bank 1
	mov r0,#0x10		; bank 1 points at bank 2
	mov r7,#0x17
	xrl psw,#0x18		; bank 2
	mov r0,#0xa0
	mov r1,#0x00		; bank 2's R1 points at bank 0
	mov r7,#0x27
	orl psw,#0x08		; bank 3
	mov r0,#0xb0
	mov r7,#0x37
	mov a,r0
	acall log		; 0xb0 with RS1, RS0 in PSW
	mov a,0x00		; bank 0's R0 through its address
	acall log
	mov a,0x10
	acall log
	mov a,0x1f
	acall log
	anl psw,#0xef		; bank 1
	mov a,@r0		; bank 2's R0
	acall log
	mov a,r7
	acall log
	xrl psw,#0x18		; bank 2: @R1 is bank 0's R0
	mov a,@r1
	acall log
	inc @r1
	mov a,0x00
	acall log
	mov psw,#0
	mov a,r0		; bank 0's R0, changed through bank 2
	acall log
	mov a,r7
	acall log

; ---- PUSH and POP
	mov TMP,#0x11
	mov TMP2,#0x22
	push TMP
	push TMP2
	push b
	mov b,#0x33
	push b
	mov a,sp
	acall log		; 0x54
	pop TMP			; 0x33
	pop TMP2		; b's old value
	pop b			; 0x22
	pop acc			; 0x11
	acall log
	mov a,TMP
	acall log
	mov a,b
	acall log
	mov a,sp
	acall log

; ---- ACALL, LCALL and RET, nested, and the stack they leave
	mov a,#0x01
	lcall far_sub		; in the next 2K block
	acall log
	acall near_sub
	acall log

; ---- AJMP into another 256-byte page of this 2K block, then LJMP back
	mov a,#0x20
	ajmp page_hop
page_back:
	acall log

; ---- AJMP whose next instruction lies in the next 2K block: the target
; takes its top five bits from there, not from the AJMP itself
	ljmp edge_jump
edge_back:
	acall log

; ---- JMP @A+DPTR through a table of two-byte AJMPs
	mov TMP2,#0
	mov r2,#0
jump_loop:
	mov a,r2
	rl a			; two bytes per entry
	mov dptr,#jump_table
	jmp @a+dptr
jump_next:
	inc r2
	cjne r2,#4,jump_loop
	mov a,TMP2
	acall log		; 1+2+4+8

; ---- MOVC through the PC and through DPTR
	mov a,#3
	acall movc_pc		; squares table after its RET
	acall log		; 9
	mov a,#7
	acall movc_pc
	acall log		; 49
	mov dptr,#table
	mov a,#0
	movc a,@a+dptr
	acall log
	mov a,#5
	movc a,@a+dptr
	acall log
	mov dptr,#table-0xfc
	mov a,#0xff
	movc a,@a+dptr		; A+DPTR carries into the high byte: table[3]
	acall log

; ---- MOVX through DPTR and through Ri, P2 giving the page
	mov dptr,#0x2345
	mov a,#0xa1
	movx @dptr,a
	inc dptr
	mov a,#0xb2
	movx @dptr,a
	mov dptr,#0x2345
	clr a
	movx a,@dptr
	acall log
	inc dptr
	movx a,@dptr
	acall log
	mov p2,#0x23
	mov r0,#0x45
	movx a,@r0		; same byte as 0x2345
	acall log
	mov r1,#0x47
	mov a,#0xc3
	movx @r1,a		; lands at 0x2347
	mov dptr,#0x2347
	clr a
	movx a,@dptr
	acall log
	mov p2,#0xff

; ---- MOV in its other forms
	mov TMP,#0x5a
	mov TMP2,TMP		; direct to direct
	mov r0,#TMP2
	mov a,@r0
	acall log
	mov r3,TMP		; direct to Rn
	mov @r0,#0xa5
	mov 0x32,@r0		; @Ri to direct
	mov a,0x32
	acall log
	mov @r0,a		; A to @Ri
	mov 0x33,r3		; Rn to direct
	mov a,0x33
	acall log
	mov r1,#0x34
	mov @r1,TMP		; direct to @Ri
	mov a,@r1
	acall log
	nop

	mov a,LOGL
	mov b,LOGH
_done::
	sjmp _done

; Appends A and PSW to the record, changing neither.
log:
	push dph
	push dpl
	push psw
	push acc
	mov dph,LOGH
	mov dpl,LOGL
	movx @dptr,a
	inc dptr
	mov a,psw
	movx @dptr,a
	inc dptr
	mov LOGH,dph
	mov LOGL,dpl
	pop acc
	pop psw
	pop dpl
	pop dph
	ret

near_sub:
	mov a,#0x02
	acall inner_sub
	inc a
	ret

inner_sub:
	inc a
	ret

; Returns the square of A (0..15): MOVC counts from the byte after itself.
movc_pc:
	inc a			; step over the RET
	movc a,@a+pc
	ret
	.db 0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225

table:
	.db 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88

jump_table:
	ajmp jt0
	ajmp jt1
	ajmp jt2
	ajmp jt3
jt0:	orl TMP2,#1
	ajmp jump_next
jt1:	orl TMP2,#2
	ajmp jump_next
jt2:	orl TMP2,#4
	ajmp jump_next
jt3:	orl TMP2,#8
	ajmp jump_next

	.org 0x0700
page_hop:
	add a,#0x05
	ajmp page_back

	.org 0x07fe
edge_jump:
	; ajmp 0x0801, spelt out because the linker checks the page of the
	; AJMP's own address rather than of the byte after it
	.db 0x01, 0x01

	.org 0x0800
	nop
	.org 0x0801
edge_target:
	mov a,#0x77
	ljmp edge_back

far_sub:
	add a,#0x10
	acall far_inner		; ACALL within the 0x0800 block
	ret
far_inner:
	rl a
	ret
