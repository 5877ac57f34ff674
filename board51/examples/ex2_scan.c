/* 例2 动态扫描：四位数码管轮流点亮，显示 1234。
 *
 * 看板子上：数码管显示 1234。四位共用 P0 的段码，同一时刻只亮一位，
 * 轮流得够快，眼睛就看成四位一起亮。
 *   按键 1（P3.2）：每位亮的时间加倍，扫描变慢；
 *   按键 2（P3.3）：每位亮的时间减半，扫描变快。
 * 每位从 2 ms 开始，可在 1 ms 到 256 ms 之间调。一下一下按键 1，
 * 看亮多久时数码管开始闪烁，再慢下去就能看清各位一个接一个地亮。
 *
 * 板子的接线：
 *   P0 接段，某一位为 0 时那一段亮；
 *   P2 选位，某一位为 0 时那一位亮：
 *     LED1 = 0xBF，LED2 = 0xDF，LED3 = 0xEF，LED4 = 0x7F，全关 = 0xFF；
 *   按键按下时把引脚拉成低电平。
 *   晶振 11.0592 MHz。
 */
#include <8051.h>

#define KEY1 P3_2               /* 按下为 0 */
#define KEY2 P3_3

#define ALL_OFF 0xFF            /* P2 的值：四位都不亮 */

/* 从左到右四位的位码，和各位要显示的段码（1、2、3、4） */
static __code const unsigned char digit_select[4] = { 0xBF, 0xDF, 0xEF, 0x7F };
static __code const unsigned char digit_shown[4]  = { 0xEE, 0x32, 0xA2, 0xE4 };

/* 定时器 0 每 1 ms 溢出一次。
 * 1 ms 是 0.001 × 11059200 / 12 = 921.6 个机器周期，取 922，
 * 从 65536 - 922 = 64614 = 0xFC66 开始数。
 * 从溢出到中断函数装回初值，还要十几个机器周期（响应中断、保存寄存器），
 * 定时器在这期间数的几下被重装盖掉了，所以实际约 1.02 ms 一次。
 * 扫描用不着那么准。 */
#define RELOAD_HIGH 0xFC
#define RELOAD_LOW  0x66

#define SHORTEST_MS 1
#define LONGEST_MS  256

/* 中断函数和主程序都要用的变量加 volatile */
static volatile unsigned char ms_ticks;            /* 每 1 ms 加 1，给按键消抖计时 */
static volatile unsigned int digit_ms = 2;         /* 每位亮几毫秒 */

/* 定时器 0 的中断函数，每 1 ms 进来一次：到时间就换下一位 */
void timer0_isr(void) __interrupt(TF0_VECTOR)
{
    static unsigned int lit_ms;     /* 当前这一位已经亮了几毫秒 */
    static unsigned char digit;     /* 当前亮的是第几位：0～3 */

    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;
    ms_ticks++;

    lit_ms++;
    if (lit_ms >= digit_ms) {       /* 用 >=：时间刚被改短时也能马上换位 */
        lit_ms = 0;
        digit++;
        if (digit == 4)
            digit = 0;
        /* 先关掉所有位，再换段码，最后开新的一位。
         * 要是不先关，上一位会带着新段码亮一下，出现淡淡的“鬼影”。 */
        P2 = ALL_OFF;
        P0 = digit_shown[digit];
        P2 = digit_select[digit];
    }
}

/* 等 n 毫秒（n 不超过 255） */
static void wait_ms(unsigned char n)
{
    unsigned char start = ms_ticks;
    while ((unsigned char)(ms_ticks - start) < n)
        ;
}

/* 改每位亮的时间。digit_ms 有两个字节，要两条指令才写得完；
 * 中断若在写了一半时进来，会读到一个半新半旧的值，所以写时先关中断。 */
static void set_digit_ms(unsigned int ms)
{
    EA = 0;
    digit_ms = ms;
    EA = 1;
}

void main(void)
{
    P2 = ALL_OFF;

    TMOD = 0x01;                /* 定时器 0 方式 1：16 位定时器 */
    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;
    ET0 = 1;
    EA = 1;
    TR0 = 1;

    /* 按键消抖：按键刚按下和刚松开时，触点会抖动几毫秒，电平高低乱跳。
     * 看到按下后等 10 ms，还是按着才算数；然后等它松开，
     * 这样按住不放也只算一次。 */
    for (;;) {
        if (!KEY1) {
            wait_ms(10);
            if (!KEY1) {
                if (digit_ms < LONGEST_MS)
                    set_digit_ms(digit_ms * 2);     /* 变慢 */
                while (!KEY1)
                    ;
                wait_ms(10);    /* 松开时的抖动也躲过去 */
            }
        }
        if (!KEY2) {
            wait_ms(10);
            if (!KEY2) {
                if (digit_ms > SHORTEST_MS)
                    set_digit_ms(digit_ms / 2);     /* 变快 */
                while (!KEY2)
                    ;
                wait_ms(10);
            }
        }
    }
}
