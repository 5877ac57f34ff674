/* Serial port mode 1 reception at 9600 baud (11.0592 MHz, timer 1 reload
 * 0xfd): polls RI, and for each byte received puts the byte plus one on
 * P1 and sends it back, plus one, polling TI. Stops after a '\n' or after
 * 16 bytes, so it needs input on the serial line to end: "abc\n" gives
 * "bcd\v".
 *
 * What was received is also kept in internal RAM from 0x30, the count at
 * 0x2f. Ends at _done. */
#include <8051.h>

#define MAX_BYTES 16

__data __at(0x2f) unsigned char received_count;
__data __at(0x30) unsigned char received[MAX_BYTES];

void main(void)
{
    unsigned char c;

    P1 = 0;
    received_count = 0;
    SCON = 0x50;                /* mode 1, receiver on */
    TMOD = 0x20;
    TH1 = 0xfd;
    TL1 = 0xfd;
    TR1 = 1;

    do {
        while (!RI)
            ;
        c = SBUF;
        RI = 0;
        received[received_count++] = c;
        P1 = c + 1;
        TI = 0;
        SBUF = c + 1;
        while (!TI)
            ;
    } while (c != '\n' && received_count < MAX_BYTES);
    TI = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
