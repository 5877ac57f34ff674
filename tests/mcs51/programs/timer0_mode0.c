/* Timer 0 in mode 0, the 13-bit timer (TL0's low five bits under TH0),
 * polled through TF0 and reloaded by hand, while timer 1, also in mode 0,
 * counts its whole 8192 from zero undisturbed.
 *
 * What the upper three bits of TL0 do in this mode is left open by the
 * 8051's makers, so every load keeps them clear and TH0 a multiple of 8:
 * then TL0 is back under 0x20 at each overflow whichever way they go.
 *
 * P1 shows timer 0's overflows as they come, P2 timer 1's; what TL0 and
 * TH0 read just after each overflow is kept in internal RAM from 0x30.
 * Ends at _done. */
#include <8051.h>

#define OVERFLOWS 8

__data __at(0x30) unsigned char after_overflow[OVERFLOWS][2];
__data __at(0x40) unsigned char t1_overflows;

void main(void)
{
    unsigned char n;

    P1 = 0;
    P2 = 0;
    t1_overflows = 0;
    TMOD = 0x00;
    TH1 = 0;
    TL1 = 0;
    TH0 = 0xf8;                 /* 0x1f10: 240 counts to the overflow */
    TL0 = 0x10;
    TCON = 0x50;                /* TR1 and TR0 together */

    for (n = 0; n < OVERFLOWS; n++) {
        while (!TF0) {
            if (TF1) {
                TF1 = 0;
                P2 = ++t1_overflows;
            }
        }
        after_overflow[n][0] = TL0;
        after_overflow[n][1] = TH0;
        TF0 = 0;
        TH0 = 0xf8;             /* 256 counts from here on */
        TL0 = 0;
        P1 = n + 1;
    }
    TR0 = 0;

    /* One full turn of timer 1 at least. */
    while (!TF1)
        ;
    TF1 = 0;
    P2 = ++t1_overflows;
    TR1 = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
