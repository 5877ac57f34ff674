/* Timer 0 in mode 3: TL0 is an 8-bit timer run by TR0 and flagging TF0,
 * TH0 another run by TR1 and flagging TF1. Timer 1 is put in mode 3 too,
 * where it holds its count whatever TR1 says. Both halves are reloaded by
 * hand; TH0 is stopped alone at the end to show TR1 is its switch.
 *
 * P1 counts TL0's overflows, P2 TH0's; timer 1's untouched count ends in
 * internal RAM at 0x30, and each half's value after the last overflow at
 * 0x32. Ends at _done. */
#include <8051.h>

__data __at(0x30) unsigned char t1_held[2];
__data __at(0x32) unsigned char tl0_last;
__data __at(0x33) unsigned char th0_last;
__data __at(0x34) unsigned char th0_stopped[2];

void main(void)
{
    unsigned char tl0_count = 0;
    unsigned char th0_count = 0;

    P1 = 0;
    P2 = 0;
    TL1 = 0x34;
    TH1 = 0x12;
    TMOD = 0x33;
    TL0 = 0x00;                 /* 256 counts to each TL0 overflow */
    TH0 = 0x80;                 /* 128 counts to the first TH0 overflow */
    TCON = 0x50;                /* TR1 (for TH0) and TR0 (for TL0) */

    while (tl0_count < 10 || th0_count < 10) {
        if (TF0) {
            TF0 = 0;
            tl0_last = TL0;
            P1 = ++tl0_count;
            if (tl0_count == 10)
                TR0 = 0;
        }
        if (TF1) {
            TF1 = 0;
            TH0 = 0x40;         /* 192 counts from here */
            P2 = ++th0_count;
            if (th0_count == 10)
                TR1 = 0;
        }
    }
    th0_last = TH0;

    /* TR1 off: TH0 holds still while TL0, started again, moves. */
    TR0 = 1;
    th0_stopped[0] = TH0;
    th0_stopped[1] = TL0;
    while (TL0 < 0xf0)
        ;
    TR0 = 0;
    if (TH0 != th0_stopped[0])
        P2 = 0xee;
    t1_held[0] = TL1;
    t1_held[1] = TH1;

    __asm
_done::
        sjmp _done
    __endasm;
}
