#include "run51/run51.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <system_error>

#include "mcs51/cpu.h"
#include "mcs51/disasm.h"
#include "mcs51/hex.h"
#include "mcs51/serial_terminal.h"
#include "mcs51/warnings.h"
#include "radixcore/gbk.h"

namespace run51 {

namespace {

// Ten simulated seconds: longer than any classroom exercise prints for, and
// a program that never stops still ends.
constexpr double kDefaultSeconds = 10;
constexpr std::uint64_t kMaxCycles = 1'000'000'000'000ULL;

struct Options {
  std::string file;
  double crystal = 11059200;
  bool is8052 = false;
  std::uint64_t cycles = 0;
  bool cycles_given = false;
  double seconds = kDefaultSeconds;
  std::string serial_in;
  double baud = 9600;
  bool trace = false;
  bool warnings = false;
  bool help = false;
  bool version = false;
};

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

bool ParsePositive(const std::string& text, double limit, double& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  double parsed = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (error != std::errc() || stop != end || !std::isfinite(parsed) || parsed <= 0 || parsed > limit) return false;
  value = parsed;
  return true;
}

bool ParseCount(const std::string& text, std::uint64_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value > 0 && value <= kMaxCycles;
}

// Returns an empty string when the command line is good, else what is wrong.
std::string ParseOptions(const std::vector<std::string>& arguments, Options& options) {
  bool seconds_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    std::string text;
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--8052") {
      options.is8052 = true;
    } else if (argument == "--trace") {
      options.trace = true;
    } else if (argument == "--warnings") {
      options.warnings = true;
    } else if (argument == "--crystal") {
      if (!value(text) || !ParsePositive(text, 1e9, options.crystal)) return "--crystal 需要一个正的频率（Hz，不超过 1000000000）";
    } else if (argument == "--cycles") {
      if (!value(text) || !ParseCount(text, options.cycles)) return "--cycles 需要一个正整数（不超过 10^12）";
      options.cycles_given = true;
    } else if (argument == "--seconds") {
      if (!value(text) || !ParsePositive(text, 1e6, options.seconds)) return "--seconds 需要一个正的秒数（不超过 1000000）";
      seconds_given = true;
    } else if (argument == "--serial-in") {
      if (!value(options.serial_in)) return "--serial-in 需要要发送的文字";
    } else if (argument == "--baud") {
      if (!value(text) || !ParsePositive(text, 1e7, options.baud)) return "--baud 需要一个正的波特率";
    } else if (argument.size() > 1 && argument[0] == '-') {
      return "未知的选项 " + argument;
    } else if (options.file.empty()) {
      options.file = argument;
    } else {
      return "只能给一个 HEX 文件";
    }
  }
  if (options.help || options.version) return {};
  if (options.cycles_given && seconds_given) return "--cycles 与 --seconds 只能给一个";
  if (options.file.empty()) return "缺少 HEX 文件";
  if (!options.cycles_given) {
    const double cycles = std::ceil(options.seconds * options.crystal / 12.0);
    if (cycles > static_cast<double>(kMaxCycles)) return "--seconds 太长：超过 10^12 个机器周期";
    options.cycles = cycles < 1 ? 1 : static_cast<std::uint64_t>(cycles);
  }
  return {};
}

std::string StateLine(const mcs51::Cpu& cpu, double crystal) {
  std::ostringstream line;
  line << "PC=" << Hex(cpu.pc(), 4) << " A=" << Hex(cpu.acc(), 2) << " B=" << Hex(cpu.b(), 2)
       << " PSW=" << Hex(cpu.psw(), 2) << " SP=" << Hex(cpu.sp(), 2) << " DPTR=" << Hex(cpu.dptr(), 4);
  for (int n = 0; n < 8; ++n) line << " R" << n << '=' << Hex(cpu.r(n), 2);
  for (int port = 0; port < 4; ++port) line << " P" << port << '=' << Hex(cpu.PortLatch(port), 2);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(cpu.cycles()) * 12.0 / crystal);
  line << " cycles=" << cpu.cycles() << " time=" << seconds << 's';
  return line.str();
}

std::string Registers(const mcs51::Cpu& cpu) {
  std::string text = "A=" + Hex(cpu.acc(), 2) + " B=" + Hex(cpu.b(), 2) + " PSW=" + Hex(cpu.psw(), 2) +
                     " SP=" + Hex(cpu.sp(), 2) + " DPTR=" + Hex(cpu.dptr(), 4);
  for (int n = 0; n < 8; ++n) text += " R" + std::to_string(n) + "=" + Hex(cpu.r(n), 2);
  return text;
}

// The board side of run51: the terminal on TXD and, when tracing, the lines
// for port writes, in the order they happen.
class Bench : public mcs51::PortListener {
 public:
  Bench(double crystal, double baud) : terminal_(crystal, baud) {}
  void OnPortLatch(std::uint64_t cycle, int port, std::uint8_t latch) override {
    if (trace_) events_ += "port\t" + std::to_string(cycle) + "\tP" + std::to_string(port) + "\t" + Hex(latch, 2) + "\n";
  }
  void OnTxd(std::uint64_t cycle, bool level) override { terminal_.Edge(cycle, level); }

  void set_trace(bool trace) { trace_ = trace; }
  mcs51::SerialTerminal& terminal() { return terminal_; }
  std::string TakeEvents() {
    std::string events;
    events.swap(events_);
    return events;
  }

 private:
  mcs51::SerialTerminal terminal_;
  bool trace_ = false;
  std::string events_;
};

void TraceBytes(std::uint64_t cycle, const std::string& bytes, std::ostream& out) {
  for (const char byte : bytes) out << "txd\t" << cycle << '\t' << Hex(static_cast<unsigned char>(byte), 2) << '\n';
}

// The teaching warnings raised since the last call, a line each.
void PrintWarnings(mcs51::TeachingWatcher* watcher, std::ostream& err) {
  if (!watcher) return;
  for (const mcs51::Warning& warning : watcher->Take()) {
    err << "run51：警告：周期 " << warning.cycle << "，PC=0x" << Hex(warning.at, 4) << "：" << Utf8FromGbk(warning.text)
        << '\n';
  }
}

}  // namespace

std::string HelpText() {
  return R"(用法：run51 [选项] 文件.hex

在模拟的 8051 上运行 Intel HEX 程序。程序从串口（TXD，P3.1）发出的内容，
按终端的波特率（8 个数据位、无校验、1 个停止位）解码后原样写到标准输出，
便于脚本比较；结束时在标准错误输出写一行最终状态。

选项：
  --crystal HZ     晶振频率，单位 Hz（默认 11059200）
  --8052           按 8052 运行（256 字节内部 RAM、定时器 2）
  --cycles N       运行 N 个机器周期（每个机器周期 12 个时钟）
  --seconds S      运行 S 秒模拟时间（默认 10 秒；与 --cycles 只能给一个）
  --serial-in 文字  从 RXD（P3.0）送给程序的字节，按程序自己的波特率发送
  --baud B         终端的波特率（默认 9600）
  --trace          每条指令一行，写到标准输出（此时不再写原样的串口内容）
  --warnings       指出程序的典型错误，每处一行，写到标准错误输出
  --help           显示本说明
  --version        显示版本号

--trace 的格式（各字段以制表符分隔，每行一项）：
  step<TAB>周期<TAB>PC<TAB>指令<TAB>A=.. B=.. PSW=.. SP=.. DPTR=.... R0=.. … R7=..
      一条指令；周期是它开始时的机器周期数，寄存器是执行之后的值
  irq<TAB>周期<TAB>向量
      硬件响应中断，调用向量地址（如 000B）
  port<TAB>周期<TAB>P0…P3<TAB>锁存器的新值
      一次改变了端口锁存器的写入
  txd<TAB>周期<TAB>字节
      终端收到的一个字节（十六进制），周期是收完它的时刻
  halt<TAB>周期<TAB>PC
      程序停止（执行了保留的操作码 0xA5）
数值都是十六进制（周期为十进制），不带 0x。

--warnings 指出的错误：中断程序没有恢复现场、访问了 8051 没有的 RAM、
堆栈溢出、程序跑飞、中断程序用 RET 返回、SBUF 还没发完就写。每处只说一次：
  run51：警告：周期 N，PC=0x....：说明
      周期是发现它的机器周期数，PC 是出错的指令的地址；说明讲发生了什么、
      怎样改

最终状态行：
  PC=.... A=.. B=.. PSW=.. SP=.. DPTR=.... R0=.. … R7=.. P0=.. P1=.. P2=.. P3=.. cycles=N time=S.SSSSSSs

退出状态：
  0  运行到了限定的周期数
  1  命令行有误
  2  文件无法作为 Intel HEX 读入（原因写在标准错误输出）
  3  程序执行了保留的操作码 0xA5
)";
}

int Main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Options options;
  const std::string problem = ParseOptions(arguments, options);
  if (!problem.empty()) {
    err << "run51：" << problem << "\n用 run51 --help 查看用法。\n";
    return kUsage;
  }
  if (options.help) {
    out << HelpText();
    return kDone;
  }
  if (options.version) {
    out << "run51 " RUN51_VERSION "\n";
    return kDone;
  }

  // A folder opens like a file and then fails to read, which would say
  // nothing of why.
  std::error_code ignored;
  if (std::filesystem::is_directory(options.file, ignored)) {
    err << "run51：" << options.file << "：这是一个文件夹，不是 HEX 文件\n";
    return kBadFile;
  }
  // Read no more than the reader would accept, plus one byte to know.
  std::ifstream file(options.file, std::ios::binary);
  if (!file) {
    err << "run51：" << options.file << "：无法打开文件\n";
    return kBadFile;
  }
  std::string bytes(mcs51::kMaxHexFileBytes + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (file.bad()) {
    err << "run51：" << options.file << "：读取失败\n";
    return kBadFile;
  }
  const mcs51::HexLoad load = mcs51::ReadIntelHex(bytes);
  if (!load.ok) {
    err << "run51：" << options.file << "：" << Utf8FromGbk(load.message) << '\n';
    return kBadFile;
  }
  // The program runs all the same, as a chip programmed from the file would.
  for (const ByteText& warning : load.warnings) {
    err << "run51：" << options.file << "：警告：" << Utf8FromGbk(warning) << '\n';
  }

  mcs51::Cpu cpu(options.is8052 ? mcs51::Variant::k8052 : mcs51::Variant::k8051);
  cpu.LoadCode(load.image->bytes);
  // The warnings are only collected, the run never paused: each is
  // printed as the run passes it.
  std::unique_ptr<mcs51::TeachingWatcher> watcher;
  if (options.warnings) {
    watcher = std::make_unique<mcs51::TeachingWatcher>(/*pause=*/false);
    cpu.set_watcher(watcher.get());
    // What the file loaded, so that a run into erased memory is seen.
    auto loaded = std::make_shared<mcs51::Cpu::LoadedMap>(mcs51::kCodeSpace);
    for (std::size_t address = 0; address < mcs51::kCodeSpace; ++address) {
      (*loaded)[address] = load.image->written[address];
    }
    cpu.set_loaded(std::move(loaded));
  }
  Bench bench(options.crystal, options.baud);
  bench.set_trace(options.trace);
  cpu.set_listener(&bench);
  const std::string& sent = options.serial_in;
  cpu.SendToRxd({reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()});

  const std::uint64_t end = options.cycles;
  if (options.trace) {
    while (cpu.cycles() < end && cpu.halt() == mcs51::Halt::kNone) {
      const std::uint64_t start = cpu.cycles();
      const std::uint16_t pc = cpu.pc();
      const std::string instruction = mcs51::Disassemble(cpu, pc).text;
      cpu.Step();
      if (cpu.halt() != mcs51::Halt::kNone) break;
      if (cpu.stepped_into_interrupt()) {
        out << "irq\t" << start << '\t' << Hex(cpu.pc(), 4) << '\n';
      } else {
        out << "step\t" << start << '\t' << Hex(pc, 4) << '\t' << instruction << '\t' << Registers(cpu) << '\n';
      }
      out << bench.TakeEvents();
      bench.terminal().Advance(cpu.cycles());
      TraceBytes(cpu.cycles(), bench.terminal().TakeBytes(), out);
      PrintWarnings(watcher.get(), err);
    }
  } else {
    while (cpu.cycles() < end && cpu.halt() == mcs51::Halt::kNone) {
      cpu.Run(std::min<std::uint64_t>(end - cpu.cycles(), 1'000'000));
      bench.terminal().Advance(cpu.cycles());
      out << bench.terminal().TakeBytes();
      PrintWarnings(watcher.get(), err);
    }
  }
  out.flush();
  if (cpu.halt() != mcs51::Halt::kNone) {
    if (options.trace) out << "halt\t" << cpu.cycles() << '\t' << Hex(cpu.halt_address(), 4) << '\n';
    err << "run51：" << Utf8FromGbk(cpu.HaltMessage()) << '\n';
    err << StateLine(cpu, options.crystal) << '\n';
    return kReservedOpcode;
  }
  err << StateLine(cpu, options.crystal) << '\n';
  return kDone;
}

}  // namespace run51
