/* Interrupt priorities. Timer 0's interrupt is low priority, timer 1's is
 * high (IP.PT1). First timer 0's handler is busy when timer 1 overflows:
 * timer 1's handler runs inside it. Then the other way round: timer 0
 * overflows while timer 1's handler is busy and has to wait for it to
 * return. Last, both overflow in the same cycle and the high priority
 * one is taken first.
 *
 * Each handler notes its entry (0x01 timer 0, 0x11 timer 1) and exit
 * (0x02, 0x12) in internal RAM from 0x40, with the count at 0x3f; the
 * latest note is also put on P1. Ends at _done. */
#include <8051.h>

__data __at(0x3f) volatile unsigned char order_len;
__data __at(0x40) volatile unsigned char order[24];
__data __at(0x3e) volatile unsigned char t0_busy;     /* loop passes in handlers */
__data __at(0x3d) volatile unsigned char t1_busy;

static void note(unsigned char event) __critical
{
    order[order_len++] = event;
    P1 = event;
}

void timer0_isr(void) __interrupt(1)
{
    unsigned char i;
    TR0 = 0;
    order[order_len++] = 0x01;
    P1 = 0x01;
    for (i = 0; i < t0_busy; i++)
        ;
    order[order_len++] = 0x02;
    P1 = 0x02;
}

void timer1_isr(void) __interrupt(3) __using(1)
{
    unsigned char i;
    TR1 = 0;
    order[order_len++] = 0x11;
    P1 = 0x11;
    for (i = 0; i < t1_busy; i++)
        ;
    order[order_len++] = 0x12;
    P1 = 0x12;
}

static void start(unsigned int t0_counts, unsigned int t1_counts)
{
    TL0 = (unsigned char)-t0_counts;
    TH0 = (unsigned char)(-t0_counts >> 8);
    TL1 = (unsigned char)-t1_counts;
    TH1 = (unsigned char)(-t1_counts >> 8);
    TCON = 0x50;                /* both at once */
    while (TR0 || TR1)
        ;
}

void main(void)
{
    order_len = 0;
    P1 = 0;
    TMOD = 0x11;
    IP = 0x08;                  /* PT1 */
    IE = 0x8a;                  /* EA, ET1, ET0 */

    /* Timer 1 comes up in the middle of timer 0's handler. */
    t0_busy = 100;
    t1_busy = 10;
    start(300, 500);
    note(0xa1);

    /* Timer 0 comes up in the middle of timer 1's handler. */
    t0_busy = 10;
    t1_busy = 100;
    start(500, 300);
    note(0xa2);

    /* Both at once. */
    t0_busy = 10;
    t1_busy = 10;
    start(400, 400);
    note(0xa3);

    EA = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
