/*
 * Builds the debugger's views of an 8051 CPU. Each row of the registers, the internal and external
 * RAM, the SFRs and the code listing becomes ViewCells, each holding a shown text, mark bits
 * (changed, shaded, flagged, current) and a longer GBK text for a screen reader. Values::Of takes
 * a snapshot at a stop, and each row compares the live CPU against that snapshot to mark what
 * changed. Listing decides which code bytes start instructions, sweeping from reset, labels,
 * interrupt vectors and the remaining loaded bytes, then groups them into lines; Ensure adjusts
 * this when the PC lands inside data. EditRegister and ParseHex turn typed text into writes on the
 * Board, and StopText puts into words why a run stopped.
 */
#include "board51/views.h"

#include <algorithm>

#include "board51/format.h"
#include "mcs51/disasm.h"
#include "mcs51/opcodes.h"
#include "mcs51/sfr.h"

namespace board51 {
namespace {

// The value is masked to its width, so Hex2(0x1234) shows "34" and every cell gets exactly two or
// four digits.
ByteText Hex2(unsigned value) { return Format("%02X", value & 0xFF); }
ByteText Hex4(unsigned value) { return Format("%04X", value & 0xFFFF); }

// A Chinese literal in GBK, converted once where it is written: the views
// word hundreds of cells ten times a second.
#define GBK(literal) ([]() -> const ByteText& { static const ByteText text = literal##_gbk; return text; }())

// "，已改变" after a description, for a value that changed.
ByteText Changed(bool changed) { return changed ? GBK("，已改变") : ByteText(); }

}  // namespace

// Copies all 256 internal RAM bytes, the 128 SFRs (indexed by address minus 0x80), the PC and all
// 64 KiB of external RAM, page by page. This is the "before" that every row compares against.
Values Values::Of(const mcs51::Cpu& cpu) {
  Values values;
  for (int address = 0; address < 256; ++address) {
    values.iram[static_cast<std::size_t>(address)] = cpu.iram(static_cast<std::uint8_t>(address));
  }
  for (int address = 0x80; address < 0x100; ++address) {
    values.sfr[static_cast<std::size_t>(address - 0x80)] = cpu.sfr(static_cast<std::uint8_t>(address));
  }
  values.pc = cpu.pc();
  for (int page = 0; page < 256; ++page) {
    const auto bytes = cpu.xram_page_bytes(page);
    std::copy(bytes.begin(), bytes.end(), values.xram.begin() + page * 256);
  }
  return values;
}

// Gives "" unless a label sits at exactly this address.
std::string SymbolNames::CodeLabel(std::uint16_t address) const {
  const Symbol* label = symbols_.CodeLabelAt(address);
  return label ? label->name : std::string();
}

std::string SymbolNames::DataName(std::uint8_t address) const {
  return symbols_.NameData(SymbolSpace::kData, address);
}

// ---------------------------------------------------------------- registers

namespace {

struct RegisterInfo {
  const char* name;   // as the datasheet writes it (UTF-8)
  const char* words;  // what it is (UTF-8)
};

// The position in this table is the row number that ValueOf and EditRegister switch on: 0 A, 1 B,
// 2 PSW, 3 to 9 the flags CY to P (PSW bit 1 has no row), 10 SP, 11 DPTR, 12 PC, 13 the bank, 14
// to 21 R0 to R7.
const RegisterInfo kRegisters[kRegisterRows] = {
    {"A", "累加器"},       {"B", "寄存器"},       {"PSW", "程序状态字"}, {"CY", "进位标志"},
    {"AC", "辅助进位"},    {"F0", "用户标志"},    {"RS1", "寄存器组选择位"},
    {"RS0", "寄存器组选择位"}, {"OV", "溢出标志"}, {"P", "奇偶标志"}, {"SP", "堆栈指针"},
    {"DPTR", "数据指针"},  {"PC", "程序计数器"},  {"组", "当前工作寄存器组"},
    {"R0", "R0"},          {"R1", "R1"},          {"R2", "R2"},          {"R3", "R3"},
    {"R4", "R4"},          {"R5", "R5"},          {"R6", "R6"},          {"R7", "R7"},
};
constexpr int kFirstR = 14;

// A register's value now and at the last stop, and how many hex digits.
struct RegisterValue {
  unsigned now;
  unsigned before;
  int digits;  // 1: a flag or the bank, 2: a byte, 4: a word
};

// Flags are single PSW bits: row 3 reads bit 7 (CY) and so on down to row 8 (bit 2, OV), then row
// 9 reads bit 0 (P). The earlier values come from the snapshot's SFR array, each at its address
// minus 0x80.
RegisterValue ValueOf(const mcs51::Cpu& cpu, const Values& before, int row) {
  const unsigned psw = cpu.psw();
  const unsigned pswBefore = before.sfr[mcs51::sfr::kPsw - 0x80];
  const auto flag = [&](int bit) { return RegisterValue{psw >> bit & 1, pswBefore >> bit & 1, 1}; };
  switch (row) {
    case 0: return {cpu.acc(), before.sfr[mcs51::sfr::kAcc - 0x80], 2};
    case 1: return {cpu.b(), before.sfr[mcs51::sfr::kB - 0x80], 2};
    case 2: return {psw, pswBefore, 2};
    case 3: return flag(7);
    case 4: return flag(6);
    case 5: return flag(5);
    case 6: return flag(4);
    case 7: return flag(3);
    case 8: return flag(2);
    case 9: return flag(0);
    case 10: return {cpu.sp(), before.sfr[mcs51::sfr::kSp - 0x80], 2};
    case 11:
      return {cpu.dptr(),
              unsigned{before.sfr[mcs51::sfr::kDph - 0x80]} << 8 | before.sfr[mcs51::sfr::kDpl - 0x80], 4};
    case 12: return {cpu.pc(), before.pc, 4};
    // The bank is PSW bits 4 and 3: PSW 0x18 gives bank 3.
    case 13: return {psw >> 3 & 3, pswBefore >> 3 & 3, 1};
    default: {
      // psw & 0x18 is the bank times 8, so with PSW 0x10, R5 is internal RAM 0x15. The earlier
      // value is read from the current bank, not from the bank in use at the stop.
      const unsigned bank = psw & 0x18;
      const int n = row - kFirstR;
      return {cpu.iram(static_cast<std::uint8_t>(bank + n)), before.iram[bank + static_cast<unsigned>(n)], 2};
    }
  }
}

}  // namespace

std::array<ViewCell, kRegisterColumns> RegisterRow(const mcs51::Cpu& cpu, const Values& before, int row) {
  row = std::clamp(row, 0, kRegisterRows - 1);
  // The table's texts in GBK, converted once.
  static const std::vector<std::pair<ByteText, ByteText>> kTexts = [] {
    std::vector<std::pair<ByteText, ByteText>> texts;
    for (const RegisterInfo& info : kRegisters) texts.emplace_back(operator""_gbk(info.name, std::char_traits<char>::length(info.name)), operator""_gbk(info.words, std::char_traits<char>::length(info.words)));
    return texts;
  }();
  const auto& [name, words] = kTexts[static_cast<std::size_t>(row)];
  const RegisterValue value = ValueOf(cpu, before, row);
  const bool changed = value.now != value.before;
  // One-digit values (flags and the bank) are shown in decimal; all others in hex.
  const ByteText shown = value.digits == 4 ? Hex4(value.now) : value.digits == 2 ? Hex2(value.now) : Format("%u", value.now);
  ByteText heard = words;
  // R0 to R7 add their bank. Rows before them, except the bank row (whose name would only repeat),
  // add their name, so the reader hears for example "累加器 A".
  if (row >= kFirstR) heard += GBK("（第 ") + Format("%u", (cpu.psw() >> 3) & 3) + GBK(" 组）");
  if (row < kFirstR && row != 13) heard += " " + name;
  // Only hex values get the "H". For example, A holding 5A, changed since the stop, is heard as
  // "累加器 A：5AH，已改变".
  heard += GBK("：") + shown + (value.digits >= 2 ? GBK("H") : ByteText()) + Changed(changed);
  // There are two cells, the name and the value. Only the value carries the changed mark.
  return {{{name, 0, heard}, {shown, changed ? kMarkChanged : 0, heard}}};
}

// Returns false with the reason in why, and leaves the board unchanged in that case. Rows are
// numbered as in kRegisters.
bool EditRegister(Board& board, int row, const ByteText& typed, ByteText& why) {
  const mcs51::Cpu& cpu = board.cpu();
  if (row == 3 || row == 4 || row == 5 || row == 6 || row == 7 || row == 8) {  // a PSW flag
    if (typed != "0" && typed != "1") {
      why = GBK("标志位只能是 0 或 1。");
      return false;
    }
    // Rows 3 to 8 map to PSW bits 7 to 2, the same bits ValueOf reads.
    static const int kBits[] = {7, 6, 5, 4, 3, 2};
    const int bit = kBits[row - 3];
    // For example, PSW 00 with "1" typed on row 6 (RS1, bit 4) becomes 10H, which selects bank 2.
    const auto psw = static_cast<std::uint8_t>(typed == "1" ? (cpu.psw() | 1u << bit) : (cpu.psw() & ~(1u << bit)));
    board.SetSfr(mcs51::sfr::kPsw, psw);
    return true;
  }
  if (row == 9 || row == 12 || row == 13) {
    why = row == 9 ? GBK("P 总是 A 的奇偶，不能直接改；改 A 即可。")
          : row == 12 ? GBK("PC 不能在这里改：用“运行到光标”或“复位”。")
                      : GBK("工作寄存器组由 PSW 的 RS1、RS0 选择：改这两位即可。");
    return false;
  }
  if (row == 11) {  // DPTR, four hex digits
    const std::optional<unsigned> value = ParseHex(typed, 4);
    if (!value) {
      why = GBK("DPTR 请输入 0000 到 FFFF 之间的十六进制数。");
      return false;
    }
    board.SetSfr(mcs51::sfr::kDph, static_cast<std::uint8_t>(*value >> 8));
    board.SetSfr(mcs51::sfr::kDpl, static_cast<std::uint8_t>(*value));
    return true;
  }
  const std::optional<std::uint8_t> value = ParseByte(typed);
  if (!value) {
    why = GBK("请输入 00 到 FF 之间的十六进制数，例如 5A。");
    return false;
  }
  switch (row) {
    case 0: board.SetSfr(mcs51::sfr::kAcc, *value); return true;
    case 1: board.SetSfr(mcs51::sfr::kB, *value); return true;
    case 2: board.SetSfr(mcs51::sfr::kPsw, *value); return true;
    case 10: board.SetSfr(mcs51::sfr::kSp, *value); return true;
    default:
      // R0 to R7 are written in the current bank: with PSW 08H, typing into R3 writes internal RAM
      // 0x0B.
      board.SetIram(static_cast<std::uint8_t>((cpu.psw() & 0x18) + (row - kFirstR)), *value);
      return true;
  }
}

// ---------------------------------------------------------------- memory

ViewCell MemoryRowHeader(unsigned address, int digits) {
  const ByteText text = digits == 2 ? Hex2(address) : Hex4(address);
  return {text, 0, GBK("地址 ") + text + GBK("H 起")};
}

ViewCell IramCell(const Board& board, const Values& before, const Symbols& symbols, std::uint8_t address) {
  const mcs51::Cpu& cpu = board.cpu();
  // Internal RAM from 80H up exists only on an 8052. On an 8051 that byte shows "--" with no
  // marks.
  const bool exists = address < 0x80 || cpu.is8052();
  const std::uint8_t value = cpu.iram(address);
  const bool changed = exists && value != before.iram[address];
  // The stack: from the byte above where the program set SP to SP.
  const std::uint8_t base = cpu.stack_base();
  // The shaded range is above the base up to SP, inclusive. With base 07H and SP 09H, 08H and 09H
  // are shaded; if SP is at or below the base, nothing is.
  const bool stacked = cpu.sp() > base && address > base && address <= cpu.sp();
  // The second argument is false here and true in SfrRow, where the address is an SFR.
  const bool watched = board.write_watch(address, false);
  int marks = (changed ? kMarkChanged : 0) | (stacked ? kMarkShaded : 0) | (watched ? kMarkFlagged : 0);
  ByteText heard = GBK("内部RAM ") + Hex2(address) + GBK("H：");
  if (!exists) {
    marks = 0;
    return {"--", marks, heard + GBK("8051 没有这个字节")};
  }
  heard += Hex2(value) + GBK("H");
  const std::string name = symbols.NameData(SymbolSpace::kIdata, address);
  if (!name.empty()) heard += GBK("，") + name;
  // The bytes below 20H are the register banks: 0DH is heard as bank 1, R5.
  if (address < 0x20) heard += GBK("，第 ") + Format("%d", address >> 3) + GBK(" 组 ") + Format("R%d", address & 7);
  if (stacked) heard += GBK("，在堆栈中");
  if (watched) heard += GBK("，写入时停");
  return {Hex2(value), marks, heard + Changed(changed)};
}

ViewCell XramCell(const Board& board, const Values& before, const Symbols& symbols, std::uint16_t address) {
  const std::uint8_t value = board.cpu().xram(address);
  const bool changed = value != before.xram[address];
  ByteText heard = GBK("外部RAM ") + Hex4(address) + GBK("H：") + Hex2(value) + GBK("H");
  const std::string name = symbols.NameData(SymbolSpace::kXdata, address);
  if (!name.empty()) heard += GBK("，") + name;
  return {Hex2(value), changed ? kMarkChanged : 0, heard + Changed(changed)};
}

// Trims spaces, drops one "0x"/"0X" prefix and one "H"/"h" suffix, then takes at most `digits` hex
// digits. " 5a ", "0x5A" and "5Ah" all give 0x5A. "", "0x" and "H" give nothing, and leading zeros
// count, so "005A" is not a byte.
std::optional<unsigned> ParseHex(const ByteText& text, int digits) {
  ByteText hex = text;
  while (!hex.empty() && hex.front() == ' ') hex.erase(0, 1);
  while (!hex.empty() && hex.back() == ' ') hex.pop_back();
  if (hex.size() > 2 && (hex.compare(0, 2, "0x") == 0 || hex.compare(0, 2, "0X") == 0)) hex.erase(0, 2);
  if (hex.size() > 1 && (hex.back() == 'H' || hex.back() == 'h')) hex.pop_back();
  if (hex.empty() || hex.size() > static_cast<std::size_t>(digits)) return std::nullopt;
  unsigned value = 0;
  for (const char c : hex) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return value;
}

// At most two digits are accepted, so the cast never truncates.
std::optional<std::uint8_t> ParseByte(const ByteText& text) {
  const std::optional<unsigned> value = ParseHex(text, 2);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

// ---------------------------------------------------------------- SFRs

namespace {

struct SfrInfo {
  // Together with name, bits and only8052, this describes one row of the SFR view, in table order.
  int address;        // -1..-3: the count of timer 0, 1 or 2
  const char* name;
  const char* bits[8];  // bit 7 first; nullptr: not named
  bool only8052;
};

// The order of this table is the order of the rows. Every 8052-only entry comes last, so skipping
// them on an 8051 leaves the earlier rows' numbers unchanged.
const SfrInfo kSfrs[] = {
    {0x80, "P0", {}, false},
    {0x90, "P1", {}, false},
    {0xA0, "P2", {}, false},
    {0xB0, "P3", {}, false},
    {0xE0, "ACC", {}, false},
    {0xF0, "B", {}, false},
    {0xD0, "PSW", {"CY", "AC", "F0", "RS1", "RS0", "OV", nullptr, "P"}, false},
    {0x81, "SP", {}, false},
    {0x83, "DPH", {}, false},
    {0x82, "DPL", {}, false},
    {0x88, "TCON", {"TF1", "TR1", "TF0", "TR0", "IE1", "IT1", "IE0", "IT0"}, false},
    {0x89, "TMOD", {}, false},
    {0x8C, "TH0", {}, false},
    {0x8A, "TL0", {}, false},
    {-1, "T0", {}, false},
    {0x8D, "TH1", {}, false},
    {0x8B, "TL1", {}, false},
    {-2, "T1", {}, false},
    {0x98, "SCON", {"SM0", "SM1", "SM2", "REN", "TB8", "RB8", "TI", "RI"}, false},
    {0x99, "SBUF", {}, false},
    {0xA8, "IE", {"EA", nullptr, "ET2", "ES", "ET1", "EX1", "ET0", "EX0"}, false},
    {0xB8, "IP", {nullptr, nullptr, "PT2", "PS", "PT1", "PX1", "PT0", "PX0"}, false},
    {0x87, "PCON", {"SMOD", nullptr, nullptr, nullptr, "GF1", "GF0", "PD", "IDL"}, false},
    {0xC8, "T2CON", {"TF2", "EXF2", "RCLK", "TCLK", "EXEN2", "TR2", "C/T2", "CP/RL2"}, true},
    {0xCB, "RCAP2H", {}, true},
    {0xCA, "RCAP2L", {}, true},
    {0xCD, "TH2", {}, true},
    {0xCC, "TL2", {}, true},
    {-3, "T2", {}, true},
};

// Counts only the entries this CPU shows. A row past the end gives nullptr.
const SfrInfo* RowInfo(const mcs51::Cpu& cpu, int row) {
  int at = 0;
  for (const SfrInfo& info : kSfrs) {
    if (info.only8052 && !cpu.is8052()) continue;
    if (at++ == row) return &info;
  }
  return nullptr;
}

// A timer's count as its mode reads it, with the mode in words.
struct TimerCount {
  unsigned now;
  unsigned before;
  ByteText words;  // what the mode does, for a screen reader
  ByteText mode;   // the same, short, for the cell
};

// Timer 2 is always read as 16 bits. Timers 0 and 1 are read as their mode in TMOD says. In mode
// 0, TH0 12H and TL0 05H give (0x12 << 5) | 5 = 245H, and the top three bits of TL are ignored.
TimerCount CountOf(const mcs51::Cpu& cpu, const Values& before, int timer) {
  using namespace mcs51::sfr;
  const auto now = [&](std::uint8_t address) { return unsigned{cpu.sfr(address)}; };
  const auto was = [&](std::uint8_t address) { return unsigned{before.sfr[address - 0x80]}; };
  if (timer == 2) {
    return {now(kTh2) << 8 | now(kTl2), was(kTh2) << 8 | was(kTl2), GBK("16 位，溢出时从 RCAP2 重装或捕获"),
            GBK("16 位")};
  }
  // Timer 1's settings are TMOD's high nibble, timer 0's the low one. M1 and M0 are that nibble's
  // two low bits.
  const unsigned mode = (now(kTmod) >> (timer * 4)) & 3;
  const std::uint8_t th = timer ? kTh1 : kTh0, tl = timer ? kTl1 : kTl0;
  switch (mode) {
    case 0:
      return {(now(th) << 5) | (now(tl) & 0x1F), (was(th) << 5) | (was(tl) & 0x1F),
              GBK("方式0：13 位（TH 的 8 位和 TL 的低 5 位）"), GBK("方式0，13 位")};
    case 1: return {now(th) << 8 | now(tl), was(th) << 8 | was(tl), GBK("方式1：16 位"), GBK("方式1，16 位")};
    case 2:
      return {now(tl), was(tl), GBK("方式2：8 位，TL 溢出时自动重装 TH"), GBK("方式2，8 位自动重装")};
    default:
      return {now(tl), was(tl),
              timer == 0 ? GBK("方式3：TL0 和 TH0 成为两个 8 位计数器") : GBK("方式3：定时器1 停止"),
              GBK("方式3")};
  }
}

// The bits named: for a screen reader each with its value; for the cell
// only those that are 1, which fit the row.
ByteText Bits(const SfrInfo& info, unsigned value, bool words) {
  ByteText text;
  for (int bit = 7; bit >= 0; --bit) {
    const char* name = info.bits[7 - bit];
    // The cell lists only named bits that are 1, separated by spaces. The spoken text gives each
    // named bit with "1" or "0". An empty cell text becomes "各位都是 0".
    if (!name || (!words && !(value >> bit & 1))) continue;
    if (!text.empty()) text += words ? GBK("，") : ByteText(" ");
    text += ByteText(name);
    if (words) text += (value >> bit & 1) ? " 1" : " 0";
  }
  return text.empty() ? GBK("各位都是 0") : text;
}

// Timer 1 (the high nibble) comes first. TMOD 21H gives the cell "T1 方式2 定时  T0 方式1 定时". Only the
// nibble's low bits are read, so the unmasked field of timer 0 does not matter.
ByteText TmodBits(unsigned value, bool words) {
  ByteText text;
  for (int timer = 1; timer >= 0; --timer) {
    const unsigned field = value >> (timer * 4);
    if (!text.empty()) text += words ? GBK("；") : ByteText("  ");
    if (words) {
      text += Format("T%d GATE %u", timer, field >> 3 & 1) + GBK("，") + Format("C/T %u", field >> 2 & 1) + GBK("，") +
              Format("M1 M0 %u%u", field >> 1 & 1, field & 1);
    } else {
      text += Format("T%d ", timer) + GBK("方式") + Format("%u", field & 3) + ((field & 4) ? GBK(" 计数") : GBK(" 定时")) +
              ((field & 8) ? ByteText(" GATE") : ByteText());
    }
  }
  return text;
}

}  // namespace

int SfrRowCount(const mcs51::Cpu& cpu) {
  int rows = 0;
  for (const SfrInfo& info : kSfrs) rows += !info.only8052 || cpu.is8052() ? 1 : 0;
  return rows;
}

// Timer rows, and rows past the end, have no SFR address.
std::optional<std::uint8_t> SfrOfRow(const mcs51::Cpu& cpu, int row) {
  const SfrInfo* info = RowInfo(cpu, row);
  if (!info || info->address < 0) return std::nullopt;
  return static_cast<std::uint8_t>(info->address);
}

// Gives three cells: name, value and detail. A row past the end gives default cells.
std::array<ViewCell, kSfrColumns> SfrRow(const Board& board, const Values& before, int row) {
  const mcs51::Cpu& cpu = board.cpu();
  const SfrInfo* info = RowInfo(cpu, row);
  if (!info) return {};
  if (info->address < 0) {
    const int timer = -info->address - 1;
    const TimerCount count = CountOf(cpu, before, timer);
    const bool changed = count.now != count.before;
    // A count above FFH is shown with four digits and others with two, so a 16-bit count of 0042H
    // still shows "42".
    const ByteText value = count.now > 0xFF ? Hex4(count.now) : Hex2(count.now);
    const ByteText heard = GBK("定时器") + Format("%d", timer) + GBK(" 的计数：") + value + GBK("H（") + Format("%u", count.now) + GBK("），") +
                           count.words + Changed(changed);
    const ByteText name = GBK("定时器") + Format("%d", timer);
    return {{{name, 0, heard},
             {ByteText(), 0, heard},
             {GBK("计数 ") + value + GBK("H（") + Format("%u", count.now) + GBK("），") + count.mode,
              changed ? kMarkChanged : 0, heard}}};
  }
  const auto address = static_cast<std::uint8_t>(info->address);
  const unsigned value = cpu.sfr(address);
  const bool changed = value != before.sfr[address - 0x80];
  const bool watched = board.write_watch(address, true);
  const ByteText name = ByteText(info->name) + " " + Hex2(address) + GBK("H");
  ByteText detail, spoken;
  // Only 80H, 90H, A0H and B0H pass this test, giving ports 0 to 3. The cell shows both the latch
  // (the SFR) and the pins as read.
  if ((address & 0x0F) == 0 && address <= 0xB0) {  // a port
    const int port = (address - 0x80) >> 4;
    const unsigned pins = cpu.PortPins(port);
    detail = GBK("锁存 ") + Hex2(value) + GBK("H  引脚 ") + Hex2(pins) + GBK("H");
    spoken = GBK("锁存 ") + Hex2(value) + GBK("H，引脚 ") + Hex2(pins) + GBK("H");
    if (board.pin_watch(port)) spoken += GBK("，引脚变化时停");
  } else if (address == mcs51::sfr::kTmod) {
    detail = TmodBits(value, false);
    spoken = TmodBits(value, true);
  } else if (info->bits[0] || info->bits[1] || info->bits[2]) {
    detail = Bits(*info, value, false);
    spoken = Bits(*info, value, true);
  } else if (address == mcs51::sfr::kSp) {
    detail = GBK("堆栈从 ") + Hex2(cpu.stack_base() + 1u) + GBK("H 起");
    spoken = detail;
  } else if (address == mcs51::sfr::kSbuf) {
    detail = GBK("读出的是收到的字节");
    spoken = detail;
  }
  // SCON and PSW replace the detail. SCON 50H shows "方式1 REN", with the mode taken from bits 7 and
  // 6, which are then masked out of the list. PSW 88H shows "第1组 CY RS0".
  if (address == mcs51::sfr::kScon) {
    detail = GBK("方式") + Format("%u ", value >> 6) + Bits(*info, value & 0x3F, false);
  } else if (address == mcs51::sfr::kPsw) {
    detail = GBK("第") + Format("%u", value >> 3 & 3) + GBK("组 ") + Bits(*info, value, false);
  }
  const ByteText heard = ByteText(info->name) + GBK("（") + Hex2(address) + GBK("H）= ") + Hex2(value) + GBK("H") +
                         (spoken.empty() ? ByteText() : GBK("：") + spoken) + (watched ? GBK("，写入时停") : ByteText()) +
                         Changed(changed);
  // A watched register flags both its name and its value.
  return {{{name, watched ? kMarkFlagged : 0, heard},
           {Hex2(value), (changed ? kMarkChanged : 0) | (watched ? kMarkFlagged : 0), heard},
           {detail, 0, heard}}};
}

// ---------------------------------------------------------------- code

namespace {
// The values stored in start_ for each code address: 0 means unknown or inside an instruction,
// kCode the start of an instruction, kData a byte of a table.
constexpr std::uint8_t kCode = 1, kData = 2;
// A null map counts every address as loaded. Addresses from 65536 up are never loaded.
bool Loaded(const mcs51::Cpu::LoadedMap* loaded, std::uint32_t address) {
  return address < 65536 && (!loaded || (*loaded)[address]);
}
}  // namespace

// The order matters. Tables are marked first so that sweeps stop at them. Then come the reset
// address and the labels, then the vectors, then every loaded byte still unclaimed.
void Listing::Rebuild(const mcs51::Cpu& cpu, const mcs51::Cpu::LoadedMap* loaded, const Symbols& symbols) {
  loaded_ = loaded;
  std::fill(start_.begin(), start_.end(), std::uint8_t{0});
  // Tables the symbols name and size are bytes, not instructions.
  for (const Symbol& symbol : symbols.symbols()) {
    // A code symbol that is not a function and has a size is a table.
    if (symbol.space != SymbolSpace::kCode || symbol.function || symbol.size <= 0) continue;
    for (std::uint32_t at = symbol.address; at < symbol.address + static_cast<std::uint32_t>(symbol.size) && at < 65536; ++at) {
      start_[at] = kData;
    }
  }
  // From the reset address and the labels first; then the interrupt
  // vectors and whatever else was loaded, where no instruction already
  // covers them (a start-up routine often lies over unused vectors).
  std::vector<std::uint32_t> entries = {0};
  for (const Symbol& symbol : symbols.symbols()) {
    if (symbol.space == SymbolSpace::kCode && (symbol.function || symbol.size <= 0)) entries.push_back(symbol.address);
  }
  for (const std::uint32_t entry : entries) {
    if (entry < 65536 && Loaded(loaded_, entry) && start_[entry] != kData) Sweep(cpu, entry, false);
  }
  // True when an instruction starting one or two bytes earlier runs over `at`. A three-byte LJMP
  // at 0000H covers 0001H and 0002H.
  const auto covered = [&](std::uint32_t at) {
    for (std::uint32_t back = at >= 2 ? at - 2 : 0; back < at; ++back) {
      if (start_[back] == kCode && back + mcs51::kOpcodes[cpu.code(static_cast<std::uint16_t>(back))].bytes > at) return true;
    }
    return false;
  };
  // These are the 8051's interrupt vectors: external 0, timer 0, external 1, timer 1, serial and
  // timer 2.
  for (const std::uint32_t vector : {0x03u, 0x0Bu, 0x13u, 0x1Bu, 0x23u, 0x2Bu}) {
    if (Loaded(loaded_, vector) && start_[vector] == 0 && !covered(vector)) Sweep(cpu, vector, false);
  }
  for (std::uint32_t at = 0; at < 65536; ++at) {
    if (Loaded(loaded_, at) && start_[at] == 0 && !covered(at)) Sweep(cpu, at, false);
  }
  Lines();
}

// Marks instructions from `from` until the code runs into one marked
// already, a table or what was not loaded. clear: the instructions marked
// before that this sweep's overlap are unmarked (the PC is where they are).
void Listing::Sweep(const mcs51::Cpu& cpu, std::uint32_t from, bool clear) {
  for (std::uint32_t at = from; at < 65536;) {
    if (at != from && (start_[at] != 0 || !Loaded(loaded_, at))) return;
    if (start_[at] == kData && at != from) return;
    start_[at] = kCode;
    const std::uint32_t length = mcs51::kOpcodes[cpu.code(static_cast<std::uint16_t>(at))].bytes;
    // With clear set, the operand bytes of each new instruction lose any mark they had as an
    // instruction start.
    for (std::uint32_t inner = at + 1; clear && inner < at + length && inner < 65536; ++inner) start_[inner] = 0;
    at += length;
    // A sweep also stops when the next instruction would start outside the loaded bytes.
    if (!Loaded(loaded_, at)) return;
  }
}

// Lines come out in ascending address order, which RowOf depends on. A code line takes its start
// and up to two unmarked loaded bytes after it. A data line groups up to eight bytes with the same
// mark. A stretch of bytes that are not loaded becomes one empty line, however long it is.
void Listing::Lines() {
  lines_.clear();
  for (std::uint32_t at = 0; at < 65536;) {
    if (start_[at] == kCode) {
      std::uint32_t length = 1;
      while (length < 3 && at + length < 65536 && start_[at + length] == 0 && Loaded(loaded_, at + length)) ++length;
      lines_.push_back({at, length, Kind::kCode});
      at += length;
    } else if (start_[at] == kData || (Loaded(loaded_, at) && start_[at] == 0)) {
      std::uint32_t length = 1;
      while (length < 8 && at + length < 65536 && start_[at + length] != kCode && Loaded(loaded_, at + length) &&
             (start_[at + length] == start_[at])) {
        ++length;
      }
      lines_.push_back({at, length, Kind::kData});
      at += length;
    } else {
      std::uint32_t length = 1;
      while (at + length < 65536 && start_[at + length] == 0 && !Loaded(loaded_, at + length)) ++length;
      lines_.push_back({at, length, Kind::kEmpty});
      at += length;
    }
  }
}

// Returns false, changing nothing, if the address already starts an instruction. Otherwise it
// unmarks any earlier instruction that runs over the address, then marks up to 32 instructions
// from it, clearing their operand bytes. It stops at a known instruction start or, when the
// address is loaded, at the end of the loaded bytes.
bool Listing::Ensure(const mcs51::Cpu& cpu, std::uint16_t address) {
  if (start_[address] == kCode) return false;
  // The PC is where the program's instructions are, loaded or not: a
  // stretch of them from here, up to what is already known.
  const mcs51::Cpu::LoadedMap* loaded = loaded_;
  start_[address] = 0;
  for (std::uint32_t back = address >= 3 ? address - 3u : 0; back < address; ++back) {
    if (start_[back] == kCode && back + mcs51::kOpcodes[cpu.code(static_cast<std::uint16_t>(back))].bytes > address) {
      start_[back] = 0;
    }
  }
  std::uint32_t at = address;
  for (int n = 0; n < 32 && at < 65536; ++n) {
    if (at != address && start_[at] == kCode) break;
    start_[at] = kCode;
    const std::uint32_t length = mcs51::kOpcodes[cpu.code(static_cast<std::uint16_t>(at))].bytes;
    for (std::uint32_t inner = at + 1; inner < at + length && inner < 65536; ++inner) start_[inner] = 0;
    at += length;
    if (Loaded(loaded, address) && !Loaded(loaded, at)) break;
  }
  Lines();
  return true;
}

// Finds the last line starting at or before the address: with lines at 0000H, 0003H and 0005H,
// address 0004H gives row 1.
int Listing::RowOf(std::uint16_t address) const {
  const auto found = std::upper_bound(lines_.begin(), lines_.end(), address,
                                      [](std::uint32_t a, const Line& line) { return a < line.address; });
  return found == lines_.begin() ? 0 : static_cast<int>(found - lines_.begin()) - 1;
}

// The row is clamped, and an empty listing gives address 0.
std::uint16_t Listing::AddressOf(int row) const {
  if (lines_.empty()) return 0;
  return static_cast<std::uint16_t>(lines_[static_cast<std::size_t>(std::clamp(row, 0, rows() - 1))].address);
}

// The five cells are the breakpoint mark, the address, the bytes, the cycles and the instruction.
// A row out of range gives default cells.
std::array<ViewCell, kCodeColumns> Listing::Row(const Board& board, const Symbols& symbols, int row) const {
  if (row < 0 || row >= rows()) return {};
  const Line& line = lines_[static_cast<std::size_t>(row)];
  const mcs51::Cpu& cpu = board.cpu();
  const auto address = static_cast<std::uint16_t>(line.address);
  const ByteText where = Hex4(address);
  if (line.kind == Kind::kEmpty) {
    // For example, "（未载入 0100H–FFFFH）". Both of an empty line's cells carry this text.
    const ByteText text = GBK("（未载入 ") + where + GBK("H–") + Hex4(line.address + line.length - 1) + GBK("H）");
    return {{{}, {where, 0, text}, {}, {}, {text, 0, text}}};
  }
  // Only a code line can be current, so a PC inside a data line marks nothing.
  const bool current = line.kind == Kind::kCode && address == cpu.pc();
  const bool breakpoint = board.breakpoint(address);
  const int marks = current ? kMarkCurrent : 0;
  ByteText bytes, instruction, cycles;
  for (std::uint32_t at = 0; at < line.length; ++at) {
    if (at) bytes += " ";
    bytes += Hex2(cpu.code(static_cast<std::uint16_t>(address + at)));
  }
  const Symbol* label = symbols.CodeLabelAt(address);
  if (line.kind == Kind::kCode) {
    // The uint16_t casts make the bytes read past FFFFH wrap around to 0000H.
    const std::uint8_t code[3] = {cpu.code(address), cpu.code(static_cast<std::uint16_t>(address + 1)),
                                  cpu.code(static_cast<std::uint16_t>(address + 2))};
    const SymbolNames names(symbols);
    instruction = mcs51::Disassemble(code, address, &names).text;
    cycles = Format("%d", mcs51::kOpcodes[code[0]].cycles);
  } else {
    // A data line reads, for example, "DB 12H,34H".
    instruction = "DB ";
    for (std::uint32_t at = 0; at < line.length; ++at) {
      if (at) instruction += ",";
      instruction += Hex2(cpu.code(static_cast<std::uint16_t>(address + at))) + "H";
    }
  }
  if (label) instruction = label->name + ": " + instruction;
  ByteText heard = GBK("地址 ") + where + GBK("H：") + instruction;
  if (!cycles.empty()) heard += GBK("，") + cycles + GBK(" 个周期");
  // The source line is named only when the line found starts at exactly this address.
  if (const SourceLine* source = symbols.LineAt(address); source && source->address == address) {
    heard += GBK("，第 ") + Format("%d", source->line) + GBK(" 行");
  }
  if (breakpoint) heard += GBK("，断点");
  if (current) heard += GBK("，下一条要执行的指令");
  // The first cell's spoken text begins by saying whether there is a breakpoint.
  return {{{breakpoint ? GBK("●") : ByteText(), marks | (breakpoint ? kMarkFlagged : 0),
            breakpoint ? GBK("断点：") + heard : GBK("无断点：") + heard},
           {where, marks, heard},
           {bytes, marks, heard},
           {cycles, marks, heard},
           {instruction, marks, heard}}};
}

// ---------------------------------------------------------------- words

ByteText CodePlace(std::uint16_t address, const Symbols& symbols) {
  // For example, "0x0100（main）", or just "0x0100" when the address has no name.
  const std::string name = symbols.NameCode(address);
  return GBK("0x") + Hex4(address) + (name.empty() ? ByteText() : GBK("（") + name + GBK("）"));
}

// Every kind except kNone, kWarning and kHalted ends with where the PC is now and the next
// instruction there.
ByteText StopText(const Stop& stop, const Board& board, const Symbols& symbols) {
  const mcs51::Cpu& cpu = board.cpu();
  const ByteText here = CodePlace(cpu.pc(), symbols);
  const SymbolNames names(symbols);
  const std::uint8_t code[3] = {cpu.code(cpu.pc()), cpu.code(static_cast<std::uint16_t>(cpu.pc() + 1)),
                                cpu.code(static_cast<std::uint16_t>(cpu.pc() + 2))};
  const ByteText next = GBK("，下一条是 ") + mcs51::Disassemble(code, cpu.pc(), &names).text + GBK("。");
  switch (stop.kind) {
    case Stop::Kind::kNone: return {};
    case Stop::Kind::kPaused: return GBK("已暂停：停在 ") + here + next;
    case Stop::Kind::kStepped: {
      // stop.at is the instruction that was executed. When the step entered an interrupt instead,
      // the text names only where the CPU stopped.
      const std::uint8_t done[3] = {cpu.code(stop.at), cpu.code(static_cast<std::uint16_t>(stop.at + 1)),
                                    cpu.code(static_cast<std::uint16_t>(stop.at + 2))};
      if (cpu.stepped_into_interrupt()) return GBK("单步：硬件调用了中断程序，停在 ") + here + next;
      return GBK("单步：执行了 ") + CodePlace(stop.at, symbols) + GBK(" 的 ") +
             mcs51::Disassemble(done, stop.at, &names).text + GBK("，停在 ") + here + next;
    }
    case Stop::Kind::kSteppedOver: return GBK("已执行完调用的子程序，停在 ") + here + next;
    case Stop::Kind::kSteppedOut: return GBK("子程序已返回，停在 ") + here + next;
    case Stop::Kind::kReached: return GBK("已运行到光标所在的行 ") + here + next;
    case Stop::Kind::kBreakpoint: return GBK("在断点 ") + here + GBK(" 处停下") + next;
    case Stop::Kind::kWrite: {
      const ByteText what = stop.sfr ? GBK("SFR ") + Hex2(stop.address) + GBK("H")
                                     : GBK("内部RAM ") + Hex2(stop.address) + GBK("H");
      const std::string name = stop.sfr ? std::string() : symbols.NameData(SymbolSpace::kIdata, stop.address);
      // The value now is read from the CPU and shown after stop.before.
      const unsigned now = stop.sfr ? cpu.sfr(stop.address) : cpu.iram(stop.address);
      return CodePlace(stop.at, symbols) + GBK(" 处的指令写了 ") + what +
             (name.empty() ? ByteText() : GBK("（") + name + GBK("）")) + GBK("：") + Hex2(stop.before) + GBK("H → ") +
             Hex2(now) + GBK("H，停在 ") + here + next;
    }
    case Stop::Kind::kPins: {
      ByteText changes;
      // Lists only the bits that differ. Port 1 going from FFH to FEH gives "P1.0 1→0".
      for (int bit = 0; bit < 8; ++bit) {
        const unsigned mask = 1u << bit;
        if (((stop.before ^ stop.after) & mask) == 0) continue;
        if (!changes.empty()) changes += GBK("，");
        changes += Format("P%d.%d %u", stop.port, bit, (stop.before & mask) ? 1u : 0u) + GBK("→") + Format("%u", (stop.after & mask) ? 1u : 0u);
      }
      return Format("P%d", stop.port) + GBK(" 的引脚变了（") + changes + GBK("），停在 ") + here + next;
    }
    case Stop::Kind::kWarning: return GBK("提示：") + stop.text;
    case Stop::Kind::kHalted: return stop.text + GBK("。按“复位”从头运行。");
    case Stop::Kind::kRewound:
      // Gives the board time in seconds, with six decimals, and the cycle count at the point
      // rewound to.
      return GBK("回到了 ") + Format("%.6f", board.seconds()) + GBK(" 秒（周期 ") +
             Format("%llu", static_cast<unsigned long long>(cpu.cycles())) + GBK("），停在 ") + here + next;
  }
  return {};
}

}  // namespace board51
