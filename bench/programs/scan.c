/* A four-digit seven-segment display scanned by timer 0, as in a learner's
 * first interrupt program: P0 gives the segment codes, P2 selects one digit
 * at a time (low enables it), and every millisecond the handler blanks the
 * display, moves on to the next digit and shows it. Timer 0 runs in mode 1
 * and is reloaded in the handler for 1 ms at 11.0592 MHz. The digits count
 * the seconds; the main loop only waits.
 *
 * Runs forever. `_lap` marks each entry to the handler, once a millisecond. */
#include <8051.h>

/* 922 machine cycles, 1.0004 ms; counted from the reload, which comes
 * after the handler has saved its registers, as a learner's does. */
#define RELOAD (65536 - 922)

static __code const unsigned char segments[10] = {
    0xc0, 0xf9, 0xa4, 0xb0, 0x99, 0x92, 0x82, 0xf8, 0x80, 0x90, /* common anode */
};
static __code const unsigned char digit_select[4] = {0xfe, 0xfd, 0xfb, 0xf7};

volatile unsigned char digits[4];
unsigned char position;
unsigned int milliseconds;
unsigned int seconds;

static void show_seconds(void)
{
    unsigned int value = seconds;
    digits[3] = value % 10;
    value /= 10;
    digits[2] = value % 10;
    value /= 10;
    digits[1] = value % 10;
    digits[0] = value / 10 % 10;
}

void timer0_isr(void) __interrupt(1)
{
    /* An assignment, not a label: a label would end the scope of the
     * compiler's own local labels around it. */
    __asm
_lap == .
    __endasm;
    TH0 = RELOAD / 256;
    TL0 = RELOAD % 256;

    P2 = 0xff;                          /* all digits off while P0 changes */
    P0 = segments[digits[position]];
    P2 = digit_select[position];
    position = (position + 1) & 3;

    if (++milliseconds == 1000) {
        milliseconds = 0;
        seconds++;
        show_seconds();
    }
}

void main(void)
{
    show_seconds();
    TMOD = 0x01;                        /* timer 0, mode 1 */
    TH0 = RELOAD / 256;
    TL0 = RELOAD % 256;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    for (;;)
        ;
}
