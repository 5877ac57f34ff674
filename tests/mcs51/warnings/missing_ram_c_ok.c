/* missing_ram_c_bug.c fixed for the 8051: built with --iram-size 128,
   SDCC refuses the 120-byte buffer ("Could not get 120 consecutive bytes in
   internal RAM"), so the learner keeps the last 64 readings and puts the
   segment table in code memory with __code. */
#include <8051.h>

__code unsigned char seg_codes[10] = {0x28, 0xEE, 0x32, 0xA2, 0xE4, 0xA1, 0x21, 0xEA, 0x20, 0xA0};
__idata unsigned char samples[64];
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
