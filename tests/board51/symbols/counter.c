/* The symbol readers' test program: one of every kind of name a learner's
 * C program has, over three modules (this one, tally.c and blink.asm). */
#include <8051.h>
#include "tally.h"

unsigned char counter;                          /* data */
__idata unsigned char buffer[8];                /* idata */
__xdata unsigned int samples[4];                /* xdata */
__bit ready;                                    /* bit */
static unsigned char ticks;                     /* a file's static */
__code const unsigned char table[4] = {1, 2, 3, 4};
__data __at(0x30) unsigned char fixed;          /* absolute */
__xdata __at(0x1000) unsigned char port_image;

void blink(void);                               /* in blink.asm */

void timer0_isr(void) __interrupt(TF0_VECTOR)
{
    ticks++;
    ready = 1;
}

void main(void)
{
    static unsigned char calls;                 /* a function's static */
    unsigned char i;

    TMOD = 0x01;
    ET0 = 1;
    TR0 = 1;
    EA = 1;
    for (i = 0; i < 8; i++)
        buffer[i] = table[i & 3];
    for (;;) {
        if (ready) {
            ready = 0;
            counter = add_sample(ticks);
            samples[counter & 3] = total;
            calls++;
            fixed = calls;
            port_image = counter;
            if (overflowed)
                blink();
        }
    }
}
