/* 例6 12MHz乱码：和例5 一模一样的程序，只是板子换上了 12 MHz 的晶振。
 *
 * 看板子上：串口终端仍设成 9600 波特，收到的却是乱七八糟的字符，
 * 不是 Hello。
 *
 * 为什么会乱：TH1 = 0xFD 是从 11.0592 MHz 的波特率表里查来的。晶振换成
 * 12 MHz 后，
 *   波特率 = 12000000 / 12 / 32 / (256 - 253) = 10417
 * 比终端的 9600 快了 8.5 %。终端从起始位的下降沿开始，按 9600 的节拍在
 * 每一位的中间取样；板子发得快，每一位都比终端以为的短一点，误差一位
 * 一位地积下来，到后面几位，终端取样时板子已经在发下一位了，收到的字节
 * 就错了。串口两边的波特率最多只能差百分之几。
 *
 * 12 MHz 能不能换一个 TH1 得到 9600？打开“寻找波特率”，晶振填 12000000，
 * 列出每个重装值的波特率看看：离 9600 最近的是 TH1 = 0xFD 的 10417 和
 * 0xFC 的 7813；勾上“波特率倍增”（SMOD = 1）也只有 0xF9 的 8929（慢 7 %）
 * 和 0xFA 的 10417，误差都太大。这就是串口程序爱用 11.0592 MHz 晶振的
 * 原因：它正好能分出 9600。
 *
 * 顺带：等一秒的那 20 个 50 ms 也是按 11.0592 MHz 算的，在 12 MHz 上
 * 只有 0.92 秒。
 *
 * 板子的接线：TXD 是 P3.1，RXD 是 P3.0。晶振 12 MHz。
 */
#include <8051.h>

static __code const char message[] = "Hello\r\n";

/* 串口方式 1（8 个数据位，1 个停止位），9600 波特 */
static void serial_init(void)
{
    SCON = 0x50;        /* 方式 1，REN = 1 */
    TMOD = 0x21;        /* 定时器 1 方式 2（8 位自动重装）产生波特率；
                           定时器 0 方式 1（16 位），用来等一秒 */
    TH1 = 0xFD;         /* 查 11.0592 MHz 的波特率表：9600 波特是 0xFD */
    TL1 = 0xFD;
    PCON &= 0x7F;       /* SMOD = 0：波特率不加倍 */
    TR1 = 1;            /* 定时器 1 开始计数，串口有了时钟 */
}

/* 发一个字节：写进 SBUF 就开始发，发完 TI 变成 1 */
static void send_char(char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

static void send_text(__code const char *text)
{
    while (*text != '\0') {
        send_char(*text);
        text++;
    }
}

/* 等一秒：定时器 0 数 20 次 50 ms。
 * 50 ms 是 46080 个机器周期，从 65536 - 46080 = 0x4C00 开始数。 */
static void wait_one_second(void)
{
    unsigned char i;

    for (i = 0; i < 20; i++) {
        TH0 = 0x4C;
        TL0 = 0x00;
        TF0 = 0;
        TR0 = 1;
        while (!TF0)            /* 等定时器 0 溢出 */
            ;
        TR0 = 0;
    }
}

void main(void)
{
    serial_init();
    for (;;) {
        send_text(message);
        wait_one_second();
    }
}
