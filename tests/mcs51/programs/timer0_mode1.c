/* Timer 0 in mode 1, the 16-bit timer: polled overflows with a reload by
 * hand; then gated by the INT0 pin (GATE=1), which the program drives
 * itself through P3.2; then as a counter of falling edges on the T0 pin
 * (C/T=1), also driven through P3.4.
 *
 * P1 counts the overflows; what the timer read at each step is kept in
 * internal RAM from 0x30. Ends at _done. */
#include <8051.h>

__data __at(0x30) unsigned char overflows;
__data __at(0x31) unsigned char gated_low[2];      /* INT0 low: stood still */
__data __at(0x33) unsigned char gated_high[2];     /* INT0 high: counted */
__data __at(0x35) unsigned char edges[2];          /* after 10 pulses on T0 */
__data __at(0x37) unsigned char high_only[2];      /* T0 held high: none */

void main(void)
{
    unsigned char i;

    P1 = 0;
    overflows = 0;

    /* Free running: 1000 counts to each overflow. */
    TMOD = 0x01;
    TH0 = (unsigned char)((65536 - 1000) >> 8);
    TL0 = (unsigned char)(65536 - 1000);
    TR0 = 1;
    while (overflows < 5) {
        while (!TF0)
            ;
        TF0 = 0;
        TR0 = 0;
        TH0 = (unsigned char)((65536 - 1000) >> 8);
        TL0 = (unsigned char)(65536 - 1000);
        TR0 = 1;
        P1 = ++overflows;
    }
    TR0 = 0;

    /* Gated: TR0 set, but the count moves only while INT0 is high. INT0
     * is made edge-triggered so that IE0, which its first falling edge
     * sets, stays put until cleared below. */
    IT0 = 1;
    TMOD = 0x09;
    TH0 = 0;
    TL0 = 0;
    P3_2 = 0;
    TR0 = 1;
    for (i = 0; i < 20; i++)
        ;
    gated_low[0] = TL0;
    gated_low[1] = TH0;
    P3_2 = 1;
    for (i = 0; i < 20; i++)
        ;
    P3_2 = 0;
    gated_high[0] = TL0;
    gated_high[1] = TH0;
    TR0 = 0;
    P3_2 = 1;
    IE0 = 0;
    IT0 = 0;

    /* Counter: one count for each 1-to-0 change of the T0 pin. */
    TMOD = 0x05;
    TH0 = 0;
    TL0 = 0xfb;                 /* carries into TH0 on the fifth edge */
    P3_4 = 1;
    TR0 = 1;
    for (i = 0; i < 10; i++) {
        P3_4 = 0;
        P3_4 = 1;
    }
    edges[0] = TL0;
    edges[1] = TH0;
    for (i = 0; i < 10; i++)
        P3_4 = 1;               /* no change, no count */
    high_only[0] = TL0;
    high_only[1] = TH0;
    TR0 = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
