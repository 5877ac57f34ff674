/* Shows on the LEDs of P1 the sum 1 + 2 + ... + 10, worked out by
   recursion, the way the learner's book works out n!. The learner left out
   the case that ends it (if (n == 0) return 0;): sum_to calls itself for
   ever, each call leaving its return address and the n it still has to add
   on the stack, which climbs past the top of the 8051's internal RAM
   within some forty calls. P1 is never written. */
#include <8051.h>

unsigned int sum_to(unsigned char n) {
  return n + sum_to(n - 1);
}

void main(void) {
  P1 = ~(unsigned char)sum_to(10);
  while (1)
    ;
}
