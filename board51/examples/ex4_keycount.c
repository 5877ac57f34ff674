/* 例4 按键计数：用外部中断 0 数按键 1 按了几次，显示在数码管上。
 *
 * 看板子上：一开始最右边的 LED4 显示 0。每按一下按键 1（P3.2），
 * 数字加 1；数到 9999 后再按一下回到 0。前面不用的位不亮（比如 12
 * 只亮 LED3、LED4），不显示成 0012。
 *
 * 学到的东西：
 *   外部中断 0 设成下降沿触发（IT0 = 1）：P3.2 从高变低的那一刻进中断，
 *   按住不放不会一直进。
 *   按键消抖：触点按下和松开时都会抖动几毫秒，一次按下会产生好几个
 *   下降沿。这里的办法是：数过一次之后，键要连续松开 20 ms，
 *   才认下一次按下，其间的下降沿都不算。
 *   动态扫描：定时器 0 每 1 ms 换一位，四位轮流亮。
 *
 * 板子的接线：
 *   P0 接段，某一位为 0 时那一段亮；
 *   P2 选位，某一位为 0 时那一位亮：
 *     LED1 = 0xBF，LED2 = 0xDF，LED3 = 0xEF，LED4 = 0x7F，全关 = 0xFF；
 *   按键 1 接 P3.2（INT0），按下时为低电平。
 *   晶振 11.0592 MHz。
 */
#include <8051.h>

#define KEY1 P3_2               /* 按下为 0 */

#define ALL_OFF 0xFF            /* P2 的值：四位都不亮 */
#define BLANK   0xFF            /* P0 的值：一段也不亮 */
#define QUIET_MS 20             /* 键松开多久才认下一次按下 */

/* 数字 0～9 在这块板上的段码 */
static __code const unsigned char digit_code[10] = {
    0x28, 0xEE, 0x32, 0xA2, 0xE4,   /* 0 1 2 3 4 */
    0xA1, 0x21, 0xEA, 0x20, 0xA0    /* 5 6 7 8 9 */
};

/* 从左到右 LED1～LED4 的位码 */
static __code const unsigned char digit_select[4] = { 0xBF, 0xDF, 0xEF, 0x7F };

/* 定时器 0 每 1 ms 溢出一次：
 * 1 ms 约 921.6 个机器周期，取 922，从 65536 - 922 = 0xFC66 开始数。
 * （加上进中断、保存寄存器的十几个周期，实际约 1.02 ms，扫描和消抖
 * 都够用了。） */
#define RELOAD_HIGH 0xFC
#define RELOAD_LOW  0x66

/* 中断函数和主程序都要用的变量加 volatile */
static volatile unsigned int count;         /* 按了几次：0～9999 */
static volatile unsigned char quiet_ms;     /* 为 0 时才认新的按下 */
static volatile unsigned char display[4];   /* LED1～LED4 各自的段码 */

/* 外部中断 0（中断号 0）：P3.2 出现下降沿时进来 */
void key1_isr(void) __interrupt(IE0_VECTOR)
{
    if (quiet_ms == 0) {        /* 键已经松开够久：这是新的一次按下 */
        count++;
        if (count > 9999)
            count = 0;
    }
    quiet_ms = QUIET_MS;        /* 抖动中的下降沿只会让安静期重新开始 */
}

/* 定时器 0 的中断函数，每 1 ms 进来一次 */
void timer0_isr(void) __interrupt(TF0_VECTOR)
{
    static unsigned char digit;     /* 当前亮的是第几位：0～3 */

    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;

    /* 消抖：安静期里键还按着，就让它一直保持满的；键松开了，
     * 才一毫秒一毫秒地减。安静期只由外部中断 0 开始：要是这里一看到
     * 键按下就开始安静期，按下的那一刻碰巧先进了这个中断，这一次
     * 按键就数不上了。 */
    if (quiet_ms != 0) {
        if (!KEY1)
            quiet_ms = QUIET_MS;
        else
            quiet_ms--;
    }

    /* 换下一位：先关位，再换段码，再开位，免得出现“鬼影” */
    digit++;
    if (digit == 4)
        digit = 0;
    P2 = ALL_OFF;
    P0 = display[digit];
    P2 = digit_select[digit];
}

/* 把 n 拆成十进制各位，填进 display。个位在最右边的 LED4；
 * 前面多余的 0 不显示，但 n 为 0 时个位要显示 0。 */
static void show_number(unsigned int n)
{
    signed char i;

    for (i = 3; i >= 0; i--) {          /* 从 LED4 往左到 LED1 */
        if (n == 0 && i != 3)
            display[i] = BLANK;
        else
            display[i] = digit_code[n % 10];
        n = n / 10;
    }
}

void main(void)
{
    unsigned int n;
    unsigned int shown;

    P2 = ALL_OFF;
    show_number(0);
    shown = 0;

    TMOD = 0x01;                /* 定时器 0 方式 1：16 位定时器 */
    TH0 = RELOAD_HIGH;
    TL0 = RELOAD_LOW;
    ET0 = 1;
    TR0 = 1;

    IT0 = 1;                    /* 外部中断 0 用下降沿触发 */
    EX0 = 1;
    EA = 1;

    for (;;) {
        /* count 有两个字节，要两条指令才读得完；读到一半时中断来改它，
         * 就会得到一个半新半旧的数，所以读时先关中断。 */
        EA = 0;
        n = count;
        EA = 1;
        if (n != shown) {
            show_number(n);
            shown = n;
        }
    }
}
