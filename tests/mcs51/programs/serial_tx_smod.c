/* Serial port mode 1 with SMOD=1: the same timer 1 reload as at 9600 baud
 * (mode 2, 0xfd, 11.0592 MHz) now gives 19200. Sends "Hello\r\n" by
 * polling TI.
 *
 * P1 counts the characters sent. Ends at _done. */
#include <8051.h>

static __code const char message[] = "Hello\r\n";

void main(void)
{
    unsigned char i;

    P1 = 0;
    PCON |= 0x80;               /* SMOD */
    SCON = 0x50;                /* mode 1, receiver on */
    TMOD = 0x20;
    TH1 = 0xfd;
    TL1 = 0xfd;
    TR1 = 1;

    for (i = 0; message[i] != '\0'; i++) {
        TI = 0;
        SBUF = message[i];
        while (!TI)
            ;
        P1 = i + 1;
    }

    __asm
_done::
        sjmp _done
    __endasm;
}
