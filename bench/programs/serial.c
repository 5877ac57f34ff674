/* Text sent endlessly on the serial port at 9600 baud, polling TI, as a
 * learner's first serial program does: timer 1 in mode 2 reloading 0xfd
 * at 11.0592 MHz, mode 1. Each line carries a count, so that the numbers
 * change from line to line.
 *
 * Runs forever. `_lap` marks the start of each line (39 characters). */
#include <8051.h>

static __code const char greeting[] = "Hello from the 8051, line ";

static void send(char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

void main(void)
{
    __code const char *p;
    unsigned int line = 0;
    unsigned int value;
    unsigned char i;
    char digits[5];

    SCON = 0x50;                /* mode 1, receiver on */
    TMOD = 0x20;                /* timer 1, mode 2 */
    TH1 = 0xfd;
    TL1 = 0xfd;
    TR1 = 1;

    for (;;) {
        /* An assignment, not a label: a label would end the scope of the
         * compiler's own local labels around it. */
        __asm
_lap == .
        __endasm;
        for (p = greeting; *p != '\0'; p++)
            send(*p);
        value = line;
        for (i = 0; i < 5; i++) {
            digits[i] = '0' + value % 10;
            value /= 10;
        }
        for (i = 5; i != 0; i--)
            send(digits[i - 1]);
        send('.');
        send(' ');
        send(' ');
        send(' ');
        send(' ');
        send(' ');
        send('\r');
        send('\n');
        line++;
    }
}
