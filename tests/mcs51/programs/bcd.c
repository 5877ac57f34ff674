/* Decimal and BCD conversions, a seven-segment table read with MOVC, and
 * 16- and 32-bit arithmetic that SDCC hands to its library routines
 * (multiply, divide, modulo, signed and unsigned).
 *
 * The results sit at fixed addresses in internal RAM from 0x30 on, and a
 * checksum of them is left on P1, the last digit's segments on P2.
 * Ends at _done. */
#include <8051.h>

/* Segment patterns for 0-9 and A-F, common cathode, bit 0 = segment a. */
static __code const unsigned char segments[16] = {
    0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07,
    0x7f, 0x6f, 0x77, 0x7c, 0x39, 0x5e, 0x79, 0x71,
};

static __code const unsigned int powers_of_ten[5] = {10000, 1000, 100, 10, 1};

__data __at(0x30) unsigned char packed[4];        /* 0x30: BCD of 12345678 */
__data __at(0x34) unsigned long unpacked;         /* 0x34: back from BCD */
__data __at(0x38) char text[11];                  /* 0x38: "4000000000" */
__data __at(0x43) unsigned char seg_codes[5];     /* 0x43: segments of 40960 */
__data __at(0x48) unsigned int u16[4];            /* 0x48: 16-bit results */
__data __at(0x50) int s16[4];                     /* 0x50: signed 16-bit */
__data __at(0x58) unsigned long u32[4];           /* 0x58: 32-bit results */
__data __at(0x68) long s32[2];                    /* 0x68: signed 32-bit */
__data __at(0x70) unsigned char bcd_sum;          /* 0x70: 47 + 38 in BCD */
__data __at(0x71) unsigned char checksum;         /* 0x71 */

static unsigned char to_bcd(unsigned char value)
{
    return (unsigned char)(((value / 10) << 4) | (value % 10));
}

static unsigned char from_bcd(unsigned char bcd)
{
    return (unsigned char)((bcd >> 4) * 10 + (bcd & 0x0f));
}

/* Adds two packed BCD bytes the way DA A would, in C. */
static unsigned char bcd_add(unsigned char a, unsigned char b)
{
    unsigned char low = (a & 0x0f) + (b & 0x0f);
    unsigned char high = (a >> 4) + (b >> 4);
    if (low > 9) {
        low -= 10;
        high++;
    }
    if (high > 9)
        high -= 10;
    return (unsigned char)((high << 4) | low);
}

static void ulong_to_text(unsigned long value, char *out)
{
    char digits[10];
    unsigned char n = 0;
    do {
        digits[n++] = (char)('0' + (unsigned char)(value % 10));
        value /= 10;
    } while (value != 0);
    while (n != 0)
        *out++ = digits[--n];
    *out = '\0';
}

void main(void)
{
    unsigned char i;
    unsigned long value = 12345678;
    unsigned int v16;
    unsigned char sum;

    /* Binary to packed BCD, two digits a byte, most significant first. */
    for (i = 4; i != 0; i--) {
        packed[i - 1] = to_bcd((unsigned char)(value % 100));
        value /= 100;
    }
    unpacked = 0;
    for (i = 0; i < 4; i++)
        unpacked = unpacked * 100 + from_bcd(packed[i]);

    ulong_to_text(4000000000UL, text);

    /* Digits of 40960 by subtracting powers of ten, shown as segments. */
    v16 = 40960;
    for (i = 0; i < 5; i++) {
        unsigned char digit = 0;
        while (v16 >= powers_of_ten[i]) {
            v16 -= powers_of_ten[i];
            digit++;
        }
        seg_codes[i] = segments[digit];
    }

    u16[0] = 1234 * (unsigned int)P1;      /* P1 reads 0xff: a variable */
    u16[1] = u16[0] / 321;
    u16[2] = u16[0] % 321;
    u16[3] = (unsigned int)(u16[1] << 3) + (u16[2] >> 2);
    s16[0] = -1234 * (int)(P1 & 0x0f);     /* -18510 */
    s16[1] = s16[0] / 7;
    s16[2] = s16[0] % 7;
    s16[3] = s16[0] / -100;
    u32[0] = 0x12345UL * (unsigned long)u16[1];
    u32[1] = u32[0] / 1000;
    u32[2] = u32[0] % 1000;
    u32[3] = (u32[0] >> 5) ^ (u32[0] << 3);
    s32[0] = -1000000L * (long)(P1 & 0x07);   /* -7000000 */
    s32[1] = s32[0] / 12345 + s32[0] % 12345;

    bcd_sum = bcd_add(0x47, 0x38);

    sum = 0;
    for (i = 0x30; i < 0x71; i++)
        sum += *(__data unsigned char *)i;
    checksum = sum;
    P1 = sum;
    P2 = seg_codes[4];

    __asm
_done::
        sjmp _done
    __endasm;
}
