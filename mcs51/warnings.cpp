#include "mcs51/warnings.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>

namespace mcs51 {
namespace {

ByteText Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

ByteText Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02XH", value & 0xFF);
  return text;
}

const ByteText& SourceName(int source) {
  static const ByteText kNames[6] = {"外部中断0"_gbk, "定时器0"_gbk, "外部中断1"_gbk,
                                     "定时器1"_gbk,   "串口"_gbk,    "定时器2"_gbk};
  return kNames[static_cast<std::size_t>(source) % 6];
}

}  // namespace

const ByteText& WarningName(WarningKind kind) {
  static const ByteText kNames[kWarningKinds] = {
      "中断程序没有恢复现场"_gbk, "访问了 8051 没有的 RAM"_gbk, "堆栈溢出"_gbk,
      "程序跑飞"_gbk,             "中断程序用 RET 返回"_gbk,    "SBUF 还没发完就写"_gbk,
  };
  return kNames[static_cast<std::size_t>(kind)];
}

void TeachingWatcher::Reset() {
  contexts_.clear();
  suspects_.clear();
  runaway_next_ = -1;
  warned_.clear();
  fresh_.clear();
}

std::vector<Warning> TeachingWatcher::Take() {
  std::vector<Warning> taken;
  taken.swap(fresh_);
  return taken;
}

void TeachingWatcher::Raise(const Cpu& cpu, WarningKind kind, std::uint16_t at, ByteText text) {
  fresh_.push_back({.kind = kind, .cycle = cpu.cycles(), .at = at, .text = std::move(text)});
}

bool TeachingWatcher::First(WarningKind kind, std::uint16_t at) {
  return enabled(kind) && warned_.insert({static_cast<int>(kind), at}).second;
}

TeachingWatcher::Registers TeachingWatcher::RegistersOf(const Cpu& cpu, std::uint8_t bank) {
  Registers registers{cpu.acc(), cpu.b(), static_cast<std::uint8_t>(cpu.psw() & ~kParity), cpu.dptr()};
  for (int n = 0; n < 8; ++n) registers[static_cast<std::size_t>(4 + n)] = cpu.iram(static_cast<std::uint8_t>(bank + n));
  return registers;
}

bool TeachingWatcher::OnInterrupt(const Cpu& cpu, int source) {
  // Before the routine runs, the program it interrupts has shown whether
  // it uses what an earlier routine left changed.
  const bool stop = JudgeSuspect(cpu);
  // The context as the interrupted program left it: the return address is
  // already on the stack.
  Context context;
  context.source = source;
  context.sp = static_cast<std::uint8_t>(cpu.sp() - 2);
  context.bank = static_cast<std::uint8_t>(cpu.psw() & 0x18);
  context.registers = RegistersOf(cpu, context.bank);
  // A routine never left by RETI leaves its context behind; two levels are
  // all the hardware nests.
  if (contexts_.size() >= 2) contexts_.erase(contexts_.begin());
  contexts_.push_back(context);
  return stop;
}

bool TeachingWatcher::OnReturn(const Cpu& cpu, std::uint16_t at, bool reti) {
  if (contexts_.empty()) return false;
  const Context context = contexts_.back();
  // A RET inside the routine returns from a call of its own; the one that
  // brings SP back to where it was before the interrupt leaves the routine.
  if (cpu.sp() != context.sp) return false;
  contexts_.pop_back();
  if (!reti) {
    if (!First(WarningKind::kRetInInterrupt, at)) return false;
    Raise(cpu, WarningKind::kRetInInterrupt, at,
          "中断程序用 RET 而不是 RETI 返回（"_gbk + SourceName(context.source) + "的中断程序，在 "_gbk + Hex4(at) +
              "）。中断系统仍认为这个中断正在处理，同级和更低级的中断从此不再响应。中断程序必须用 RETI 返回；"
              "C 语言中断函数写成 void 函数名(void) __interrupt(n)，由编译器生成 RETI。"_gbk);
    return pause_;
  }
  // The interrupted program's registers as the routine leaves them, in
  // the bank it was using: the routine may switch to its own. A register
  // the routine changed harms the interrupted program only if that program
  // uses it: a counter the routine alone keeps in R2, as textbooks do, is
  // the routine's own. Which it is shows at the next interrupt.
  const Registers exit = RegistersOf(cpu, context.bank);
  if (exit == context.registers) return false;
  const std::size_t depth = static_cast<std::size_t>(std::popcount(cpu.interrupts_in_progress()));
  Suspect suspect{.entry = context, .exit = exit, .at = at, .depth = depth};
  const auto earlier = std::find_if(suspects_.begin(), suspects_.end(),
                                    [depth](const Suspect& other) { return other.depth == depth; });
  if (earlier != suspects_.end()) {
    // A register an earlier routine changed, untouched since by the
    // interrupted program: its value before that routine is the one the
    // program had.
    for (std::size_t n = 0; n < kRegisters; ++n) {
      if (earlier->entry.registers[n] != earlier->exit[n] && context.registers[n] == earlier->exit[n]) {
        suspect.entry.registers[n] = earlier->entry.registers[n];
      }
    }
    suspects_.erase(earlier);
  }
  suspects_.push_back(suspect);
  return false;
}

bool TeachingWatcher::JudgeSuspect(const Cpu& cpu) {
  // The interrupt just taken counts among those in progress.
  const int in_progress = std::popcount(cpu.interrupts_in_progress());
  const std::size_t depth = in_progress > 0 ? static_cast<std::size_t>(in_progress - 1) : 0;
  const auto found = std::find_if(suspects_.begin(), suspects_.end(),
                                  [depth](const Suspect& suspect) { return suspect.depth == depth; });
  if (found == suspects_.end()) return false;
  // What a routine changed and the interrupted program has written since:
  // a register it uses. One it has left alone stays under suspicion.
  const Registers now = RegistersOf(cpu, found->entry.bank);
  const Registers& before = found->entry.registers;
  const Registers& after = found->exit;
  static const char* const kNames[kRegisters] = {"A", "B", "PSW", "DPTR", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"};
  ByteText changed;
  int count = 0;
  for (std::size_t n = 0; n < kRegisters; ++n) {
    if (before[n] == after[n] || now[n] == after[n]) continue;
    if (count++) changed += "，"_gbk;
    const bool wide = n == 3;  // DPTR
    changed += kNames[n] + " 由 "_gbk + (wide ? Hex4(before[n]) : Hex2(before[n])) + " 变成 "_gbk +
               (wide ? Hex4(after[n]) : Hex2(after[n]));
  }
  if (count == 0) return false;
  const Suspect suspect = *found;
  suspects_.erase(found);
  if (!First(WarningKind::kInterruptContext, suspect.at)) return false;
  Raise(cpu, WarningKind::kInterruptContext, suspect.at,
        SourceName(suspect.entry.source) + "的中断程序在 "_gbk + Hex4(suspect.at) +
            " 处 RETI 返回时，被打断的程序的现场没有恢复："_gbk + changed + "，而被打断的程序也在用"_gbk +
            (count > 1 ? "它们"_gbk : "它"_gbk) +
            "。程序在任何一条指令之间都可能被打断，回来后会接着用这些值算错。在中断程序开头用 PUSH "
            "保存它用到的寄存器（PUSH ACC、PUSH PSW……），结尾按相反的顺序 POP 恢复，或用 USING "
            "换一组工作寄存器。"_gbk);
  return pause_;
}

namespace {
// The byte an indirect write stores, where the instruction alone says it.
std::optional<std::uint8_t> ValueWritten(const Cpu& cpu, std::uint16_t at) {
  switch (cpu.code(at)) {
    case 0xF6: case 0xF7: return cpu.acc();  // MOV @Ri,A
    case 0x76: case 0x77: return cpu.code(static_cast<std::uint16_t>(at + 1));  // MOV @Ri,#data
    case 0xA6: case 0xA7: {  // MOV @Ri,direct
      const std::uint8_t direct = cpu.code(static_cast<std::uint16_t>(at + 1));
      return direct < 0x80 ? cpu.iram(direct) : cpu.sfr(direct);
    }
    default: return std::nullopt;
  }
}
}  // namespace

bool TeachingWatcher::OnMissingRam(const Cpu& cpu, std::uint16_t at, std::uint8_t address, bool write,
                                   bool stack) {
  // A push or pop past 0x7F is told as the stack's (OnStackOverflow).
  if (stack) return false;
  // The start-up code of a C program built for 256 bytes clears them all:
  // a zero lost harms nothing until the program reads it back, which is
  // told then.
  if (write && ValueWritten(cpu, at) == std::uint8_t{0}) return false;
  if (!First(WarningKind::kMissingRam, at)) return false;
  Raise(cpu, WarningKind::kMissingRam, at,
        "在 "_gbk + Hex4(at) + (write ? " 处间接写入内部 RAM "_gbk : " 处间接读取内部 RAM "_gbk) + Hex2(address) +
            "，但 8051 只有 128 字节内部 RAM（00H–7FH）："_gbk +
            (write ? "写入的值丢失了。"_gbk : "读到的是 FFH，不是程序存进去的值。"_gbk) +
            "程序是按 256 字节内部 RAM 编译的：请在上面选 8052，或用 SDCC 编译时加 --iram-size 128；"
            "汇编程序请把数据放在 7FH 以下。"_gbk);
  return pause_;
}

bool TeachingWatcher::OnStackOverflow(const Cpu& cpu, std::uint16_t at) {
  // On the 8051, a stack the program set up above 7FH was never in RAM:
  // what is missing is the RAM, not room for the stack. SDCC puts the
  // stack there when a program built for 256 bytes fills the lower 128.
  if (!cpu.is8052() && cpu.stack_base() >= 0x7F) {
    if (!First(WarningKind::kMissingRam, at)) return false;
    Raise(cpu, WarningKind::kMissingRam, at,
          "在 "_gbk + Hex4(at) + " 处压栈，写入内部 RAM "_gbk + Hex2(cpu.sp()) +
              "，但 8051 只有 128 字节内部 RAM（00H–7FH）：程序把堆栈设在了 "_gbk + Hex2(cpu.stack_base()) +
              " 之上，压入的返回地址都丢失了，返回时程序跑飞。C 程序是按 256 字节内部 RAM 编译的，变量占满了下面的 "
              "128 字节，堆栈被放到了上面：请在上面选 8052，或用 SDCC 编译时加 --iram-size 128（链接时若报内部 RAM "
              "不够，就用 __code 把常量表放进程序存储器，或减小数组）。汇编程序请把 SP 的初值设在 7FH 以下。"_gbk);
    return pause_;
  }
  // The pushes above the top after the one that crossed it are the same
  // overflow going on (on the 8052 the crossing is the wrap to 00H).
  if (!cpu.is8052() && cpu.sp() != 0x80) return false;
  if (!First(WarningKind::kStackOverflow, at)) return false;
  ByteText text = "在 "_gbk + Hex4(at) + " 处堆栈溢出："_gbk;
  if (cpu.is8052()) {
    text += "SP 越过了内部 RAM 的顶端 FFH，回到 00H，压入的值覆盖了工作寄存器。"_gbk;
  } else {
    text += "SP 越过了 8051 内部 RAM 的顶端 7FH，压入的值丢失了，返回地址会出错，程序随后跑飞。"_gbk;
  }
  text += "检查有没有调用了却不返回的地方（用 ACALL、LCALL 代替跳转，递归没有结束的条件），减少函数调用的层数和局部变量，"
          "或把 SP 的初值设低一些"_gbk;
  text += cpu.is8052() ? "。"_gbk : "；程序若是为 256 字节内部 RAM 的 8052 写的，请在上面选 8052。"_gbk;
  Raise(cpu, WarningKind::kStackOverflow, at, std::move(text));
  return pause_;
}

bool TeachingWatcher::OnRunaway(const Cpu& cpu, std::uint16_t at) {
  // Erased memory reads as MOV R7,A, one byte each: a run through it is
  // one runaway, told where it left the program.
  const bool going_on = runaway_next_ == at;
  runaway_next_ = (at + 1) & 0xFFFF;
  if (going_on || !First(WarningKind::kRunaway, at)) return false;
  Raise(cpu, WarningKind::kRunaway, at,
        "程序跑飞了：在 "_gbk + Hex4(at) +
            " 处取到的指令不在载入的程序里（那里是空的，读出 FFH）。检查跳转和调用的地址、堆栈是否被破坏（PUSH 和 "
            "POP 是否成对），以及主程序结尾有没有死循环（C 语言的 while (1) {…}，汇编的 SJMP $）。"_gbk);
  return pause_;
}

bool TeachingWatcher::OnSbufBusy(const Cpu& cpu, std::uint16_t at) {
  if (!enabled(WarningKind::kSbufBusy) || !warned_.insert({static_cast<int>(WarningKind::kSbufBusy), at}).second) {
    return false;
  }
  Raise(cpu, WarningKind::kSbufBusy, at,
        "在 "_gbk + Hex4(at) +
            " 处写 SBUF 时，上一个字节还没有发完，它会被打乱。写 SBUF 之前先等发送完毕：while (!TI); TI = 0;"
            "（汇编：JNB TI,$ 和 CLR TI）。"_gbk);
  return pause_;
}

}  // namespace mcs51
