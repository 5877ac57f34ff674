/* The second C module: a global, a static, a static function, a function's
 * static of the same name as one in counter.c. */
#include "tally.h"

unsigned int total;
__bit overflowed;
__xdata unsigned char history[16];
static unsigned char next;

static unsigned char scale(unsigned char value)
{
    return value << 1;
}

unsigned char add_sample(unsigned char value)
{
    static unsigned char calls;

    calls++;
    history[next] = value;
    next = (next + 1) & 15;
    total += scale(value);
    if (total > 1000) {
        overflowed = 1;
        total = 0;
    }
    return calls;
}
