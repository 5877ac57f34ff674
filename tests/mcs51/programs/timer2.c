/* The 8052's timer 2, three ways:
 *  - 16-bit auto-reload from RCAP2H:RCAP2L, polling TF2 (which stays set
 *    until the program clears it), five overflows of 500 counts;
 *  - capture: with EXEN2 set, a falling edge on T2EX (P1.1, driven by the
 *    program) copies TH2:TL2 into RCAP2H:RCAP2L and sets EXF2;
 *  - baud rate generator for both directions (RCLK, TCLK), serial mode 1
 *    at 9600 baud from 11.0592 MHz (RCAP2 = 65536 - 36), sending
 *    "T2 baud\r\n" by polling TI.
 *
 * P2 counts the overflows, then the characters sent; TL2 after each
 * overflow is at 0x30 in internal RAM, the captures at 0x38. Ends at
 * _done. */
#include <8052.h>

static __code const char message[] = "T2 baud\r\n";

__data __at(0x30) unsigned char tl2_after[5];
__data __at(0x38) unsigned char captured[2][2];     /* RCAP2L, RCAP2H */
__data __at(0x3c) unsigned char t2con_after_capture[2];

void main(void)
{
    unsigned char i;

    P2 = 0;

    /* Auto-reload. */
    T2CON = 0x00;
    RCAP2H = (unsigned char)((65536 - 500) >> 8);
    RCAP2L = (unsigned char)(65536 - 500);
    TH2 = 0xff;                 /* the first overflow comes quickly */
    TL2 = 0x00;
    TR2 = 1;
    for (i = 0; i < 5; i++) {
        while (!TF2)
            ;
        TF2 = 0;
        tl2_after[i] = TL2;
        P2 = i + 1;
    }
    TR2 = 0;

    /* Capture on T2EX falling edges. */
    P1_1 = 1;
    TH2 = 0;
    TL2 = 0;
    T2CON = 0x09;               /* EXEN2, CP/RL2 */
    TR2 = 1;
    for (i = 0; i < 2; i++) {
        unsigned char wait;
        for (wait = 0; wait < 30; wait++)
            ;
        P1_1 = 0;
        P1_1 = 1;
        while (!EXF2)
            ;
        t2con_after_capture[i] = T2CON;
        EXF2 = 0;
        captured[i][0] = RCAP2L;
        captured[i][1] = RCAP2H;
    }
    TR2 = 0;
    T2CON = 0x00;

    /* Baud rate generator for the serial port. */
    SCON = 0x50;
    RCAP2H = (unsigned char)((65536 - 36) >> 8);
    RCAP2L = (unsigned char)(65536 - 36);
    TH2 = RCAP2H;
    TL2 = RCAP2L;
    T2CON = 0x34;               /* RCLK, TCLK, TR2 */
    P2 = 0;
    for (i = 0; message[i] != '\0'; i++) {
        TI = 0;
        SBUF = message[i];
        while (!TI)
            ;
        P2 = i + 1;
    }
    TI = 0;
    TR2 = 0;

    __asm
_done::
        sjmp _done
    __endasm;
}
