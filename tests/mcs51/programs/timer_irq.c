/* Timer interrupts: timer 0 in mode 2 (auto-reload, 200 counts) and
 * timer 1 in mode 1 (reloaded in its handler, 1500 counts), each counting
 * its interrupts; timer 1's handler runs in register bank 1. The main
 * loop meanwhile counts how often it goes round, so the interleaving of
 * handler and main code shows in the totals.
 *
 * P1 follows timer 0's count, P2 timer 1's; the counts are also at 0x30
 * in internal RAM. Ends at _done once timer 0 has fired 40 times. */
#include <8051.h>

__data __at(0x30) volatile unsigned char t0_ticks;
__data __at(0x31) volatile unsigned char t1_ticks;
__data __at(0x32) volatile unsigned int idle_loops;
__data __at(0x34) volatile unsigned char t1_seen_t0;   /* t0_ticks at t1's last */

void timer0_isr(void) __interrupt(1)
{
    P1 = ++t0_ticks;
}

void timer1_isr(void) __interrupt(3) __using(1)
{
    TH1 = (unsigned char)((65536 - 1500) >> 8);
    TL1 = (unsigned char)(65536 - 1500);
    P2 = ++t1_ticks;
    t1_seen_t0 = t0_ticks;
}

void main(void)
{
    t0_ticks = 0;
    t1_ticks = 0;
    idle_loops = 0;
    t1_seen_t0 = 0;
    P1 = 0;
    P2 = 0;
    TMOD = 0x12;
    TH0 = (unsigned char)(256 - 200);
    TL0 = (unsigned char)(256 - 200);
    TH1 = (unsigned char)((65536 - 1500) >> 8);
    TL1 = (unsigned char)(65536 - 1500);
    IE = 0x8a;                  /* EA, ET1, ET0 */
    TCON = 0x50;

    while (t0_ticks < 40)
        idle_loops++;

    EA = 0;
    TCON = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
