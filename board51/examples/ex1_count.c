/* 例1 秒计数：用定时器 0 定时，让数码管每秒加 1。
 *
 * 看板子上：最左边的数码管 LED1 每隔一秒换一个数字，0、1、2 …… 9，
 * 然后又从 0 开始；其余三位不亮。
 *
 * 板子的接线：
 *   P0 接四位数码管的段，某一位为 0 时那一段亮（共阳极数码管）；
 *   P2 经三极管给各位供电，某一位为 0 时那一位亮，P2.6 管 LED1。
 *   所以 P2 = 0xBF（二进制 1011 1111）只点亮 LED1。
 *   晶振 11.0592 MHz。
 */
#include <8051.h>

/* 数字 0～9 在这块板上的段码，就是要送到 P0 的值 */
static __code const unsigned char digit_code[10] = {
    0x28, 0xEE, 0x32, 0xA2, 0xE4,   /* 0 1 2 3 4 */
    0xA1, 0x21, 0xEA, 0x20, 0xA0    /* 5 6 7 8 9 */
};

/* 定时器 0 每 50 ms 溢出一次。
 * 一个机器周期是 12 个时钟：12 / 11059200 秒。
 * 50 ms 是 0.05 × 11059200 / 12 = 46080 个机器周期。
 * 定时器是加 1 计数的，数到 65536 溢出，所以要从
 * 65536 - 46080 = 19456 = 0x4C00 开始数：TH0 = 0x4C，TL0 = 0x00。
 * 一秒 = 20 个 50 ms。 */
#define RELOAD_HIGH 0x4C
#define RELOAD_LOW  0x00

/* 中断函数和主程序都要用的变量加 volatile：
 * 告诉编译器它随时会被中断改掉，每次都要真的去读。 */
static volatile unsigned char ticks;       /* 已经过了几个 50 ms */
static volatile __bit second_passed;       /* 满一秒时中断把它置 1 */

/* 定时器 0 的中断函数（中断号 1），每 50 ms 进来一次 */
void timer0_isr(void) __interrupt(TF0_VECTOR)
{
    /* 方式 1 不会自动重装，溢出后要自己装回初值。
     * 从溢出到这里要几个机器周期，这几个周期就少数了，
     * 每 50 ms 慢十几微秒，一秒不到万分之五，眼睛看不出来。 */
    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;

    ticks++;
    if (ticks == 20) {          /* 20 × 50 ms = 1 秒 */
        ticks = 0;
        second_passed = 1;
    }
}

void main(void)
{
    unsigned char number = 0;

    /* 先送段码再开位，一上电就显示 0 */
    P0 = digit_code[0];
    P2 = 0xBF;                  /* 只开 LED1 */

    TMOD = 0x01;                /* 定时器 0 方式 1：16 位定时器 */
    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;
    ET0 = 1;                    /* 允许定时器 0 中断 */
    EA = 1;                     /* 打开总中断 */
    TR0 = 1;                    /* 定时器 0 开始计数 */

    for (;;) {
        if (second_passed) {
            second_passed = 0;
            number++;
            if (number == 10)
                number = 0;
            P0 = digit_code[number];
        }
    }
}
