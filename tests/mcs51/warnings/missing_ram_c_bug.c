/* Counts key presses on LED1 and keeps the last 120 readings of the keys,
   the way the learner's tutorial for an STC89C52 does. Built with SDCC's
   default of 256 bytes of internal RAM, the buffer (with the segment table
   the learner left in RAM) runs past 7FH and the stack goes above it: on an
   8051, which has no RAM there, the start-up code's first call loses its
   return address, the RET goes to FFFFH and the program starts again and
   again. The LEDs stay dark. On an 8052 it runs. */
#include <8051.h>

unsigned char seg_codes[10] = {0x28, 0xEE, 0x32, 0xA2, 0xE4, 0xA1, 0x21, 0xEA, 0x20, 0xA0};
__idata unsigned char samples[120];
unsigned char next_sample;
unsigned char presses;

void delay_ms(unsigned int ms) {
  unsigned int i;
  while (ms--)
    for (i = 0; i < 120; i++)
      ;
}

void main(void) {
  unsigned char last = 0x3C;
  P2 = 0xBF; /* LED1 */
  while (1) {
    unsigned char keys = P3 & 0x3C;
    samples[next_sample] = keys;
    if (++next_sample == sizeof samples) next_sample = 0;
    if (keys != 0x3C && last == 0x3C) presses++;
    last = keys;
    P0 = seg_codes[presses % 10];
    P1 = ~presses;
    delay_ms(20);
  }
}
