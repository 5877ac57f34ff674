/* 例5 串口Hello：每秒从串口发一行 Hello，9600 波特。
 *
 * 看板子上：打开串口终端，设成 9600 波特、8 个数据位、无校验、
 * 1 个停止位，每秒收到一行 Hello。
 *
 * 波特率怎么来的：串口方式 1 的波特率由定时器 1 的溢出决定，
 *   波特率 = 晶振 / 12 / 32 / (256 - TH1)      （SMOD = 0 时）
 * 晶振 11.0592 MHz、TH1 = 0xFD（即 253）时：
 *   11059200 / 12 / 32 / 3 = 9600，一点不差。
 * 11.0592 MHz 能整除出 9600、4800、2400 这些常用波特率，所以串口
 * 程序常用这种晶振。
 *
 * 板子的接线：TXD 是 P3.1，RXD 是 P3.0。晶振 11.0592 MHz。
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
