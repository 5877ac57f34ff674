/* A counter shown on an eight-digit display, worked out the way a learner
 * writes it in C: the 32-bit value split into decimal digits by / and %,
 * each digit looked up in a segment table in code memory, the low digits
 * packed into BCD bytes, and a 16-bit "sensor reading" scaled to
 * millivolts through a 32-bit product. SDCC hands the wide multiplies,
 * divides and modulos to its library routines.
 *
 * Runs forever. `_lap` marks the top of each round of the main loop. */
#include <8051.h>

/* Segment patterns for 0-9 and A-F, common cathode, bit 0 = segment a. */
static __code const unsigned char segments[16] = {
    0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07,
    0x7f, 0x6f, 0x77, 0x7c, 0x39, 0x5e, 0x79, 0x71,
};

/* A made-up sensor curve: readings stepped through in turn. */
static __code const unsigned int readings[8] = {0, 117, 402, 511, 730, 868, 1001, 1023};

unsigned char display[8];
unsigned char packed[4];
unsigned int millivolts;
unsigned char checksum;

static unsigned char to_bcd(unsigned char value)
{
    return (unsigned char)(((value / 10) << 4) | (value % 10));
}

void main(void)
{
    unsigned long count = 0;
    unsigned long value;
    unsigned char i;
    unsigned char sum;
    unsigned char step = 0;

    for (;;) {
        /* An assignment, not a label: a label would end the scope of the
         * compiler's own local labels around it. */
        __asm
_lap == .
        __endasm;

        /* Eight decimal digits, least significant first, as segments. */
        value = count;
        for (i = 0; i < 8; i++) {
            display[7 - i] = segments[(unsigned char)(value % 10)];
            value /= 10;
        }

        /* The low eight digits again, two to a byte. */
        value = count;
        for (i = 0; i < 4; i++) {
            packed[i] = to_bcd((unsigned char)(value % 100));
            value /= 100;
        }

        /* A 10-bit reading of a 5 V reference, in millivolts. */
        millivolts = (unsigned int)((unsigned long)readings[step & 7] * 5000 / 1023);
        step++;

        sum = 0;
        for (i = 0; i < 8; i++)
            sum += display[i];
        for (i = 0; i < 4; i++)
            sum ^= packed[i];
        checksum = sum + (unsigned char)millivolts;
        P1 = checksum;
        P2 = packed[0];

        count += 12345;
    }
}
