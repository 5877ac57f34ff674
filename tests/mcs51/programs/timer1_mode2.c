/* Timer 1 in mode 2, 8 bits reloaded from TH1 on each overflow, polled
 * through TF1; timer 0 runs in mode 2 beside it with another reload, and
 * TH1 is changed halfway to show the reload takes the new value.
 *
 * P1 counts timer 1's overflows, P2 timer 0's; TL1 read after each of
 * timer 1's overflows is kept in internal RAM from 0x30. Ends at _done. */
#include <8051.h>

#define OVERFLOWS 12

__data __at(0x30) unsigned char tl1_after[OVERFLOWS];
__data __at(0x40) unsigned char t0_overflows;

void main(void)
{
    unsigned char n;

    P1 = 0;
    P2 = 0;
    t0_overflows = 0;
    TMOD = 0x22;
    TH1 = (unsigned char)(256 - 100);
    TL1 = (unsigned char)(256 - 100);
    TH0 = (unsigned char)(256 - 37);
    TL0 = 0;                    /* the first turn is a whole 256 */
    TR1 = 1;
    TR0 = 1;

    for (n = 0; n < OVERFLOWS; n++) {
        while (!TF1) {
            if (TF0) {
                TF0 = 0;
                P2 = ++t0_overflows;
            }
        }
        TF1 = 0;
        tl1_after[n] = TL1;
        P1 = n + 1;
        if (n == OVERFLOWS / 2)
            TH1 = (unsigned char)(256 - 60);
    }
    TR1 = 0;
    TR0 = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
