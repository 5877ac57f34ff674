/* Interrupt-driven serial transmission, mode 1 at 9600 baud (11.0592 MHz,
 * timer 1 reload 0xfd): the main code sets TI itself to raise the serial
 * interrupt (vector 0x23), whose handler then sends a character each time
 * TI comes up, while the main code counts its own loops.
 *
 * P1 counts the interrupts taken, P2 the characters sent; the main loop
 * count is at 0x32 in internal RAM. Ends at _done. */
#include <8051.h>

static __code const char message[] = "IRQ sent\r\n";

__data __at(0x30) volatile unsigned char next_char;
__data __at(0x31) volatile unsigned char finished;
__data __at(0x32) volatile unsigned int main_loops;
__data __at(0x34) volatile unsigned char interrupts;

void serial_isr(void) __interrupt(4)
{
    P1 = ++interrupts;
    if (RI)
        RI = 0;                 /* nothing is expected to arrive */
    if (TI) {
        TI = 0;
        if (message[next_char] != '\0') {
            SBUF = message[next_char];
            P2 = ++next_char;
        } else {
            finished = 1;
        }
    }
}

void main(void)
{
    next_char = 0;
    finished = 0;
    main_loops = 0;
    interrupts = 0;
    P1 = 0;
    P2 = 0;
    SCON = 0x40;                /* mode 1, receiver off */
    TMOD = 0x20;
    TH1 = 0xfd;
    TL1 = 0xfd;
    TR1 = 1;
    ES = 1;
    EA = 1;

    TI = 1;                     /* the handler sends the first character */
    while (!finished)
        main_loops++;
    ES = 0;
    EA = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
