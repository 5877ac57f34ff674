/* Lights LED1's 8 and the LEDs on P1.0-P1.3, and main ends: SDCC's start-up
   code jumped to main rather than calling it, so its RET takes whatever two
   bytes lie below the stack. Here, with RAM cleared at start-up, that is
   0000H: the program starts again, over and over, and looks as if it had
   stopped. */
#include <8051.h>

void main(void) {
  P1 = 0xF0;
  P0 = 0x20;
  P2 = 0xBF;
}
