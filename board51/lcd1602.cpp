#include "board51/lcd1602.h"

namespace board51 {

namespace {

constexpr std::uint8_t kSpace = 0x20;
// DDRAM's lines in 2-line mode: 0x00-0x27 and 0x40-0x67.
constexpr std::uint8_t kLineLength = 40;
constexpr std::uint8_t kSecondLine = 0x40;

}  // namespace

Lcd1602::Lcd1602() { ddram_.fill(kSpace); }

void Lcd1602::Drive(std::uint64_t ns, const Lcd1602Pins& pins) {
  const Lcd1602Pins before = pins_;
  pins_ = pins;
  // What counts is what stood on the pins while E was high: a change of
  // the data in the same step as E's fall comes too late for the module.
  if (before.e && !pins.e) Latch(ns, before);
}

void Lcd1602::Latch(std::uint64_t ns, const Lcd1602Pins& pins) {
  std::uint8_t byte = pins.data;
  if (!eight_bit_) {
    // The nibbles are counted whether or not the module is busy, so a byte
    // lost to the busy flag leaves the next one in step.
    if (!low_nibble_next_) {
      high_nibble_ = pins.data & 0xF0;
      low_nibble_next_ = true;
      return;
    }
    low_nibble_next_ = false;
    byte = static_cast<std::uint8_t>(high_nibble_ | (pins.data >> 4));
  }
  if (pins.rw) {
    // Reading the busy flag is the one thing the module does while busy,
    // and it changes nothing.
    if (pins.rs) ReadData(ns);
    return;
  }
  if (Busy(ns)) return;
  if (pins.rs) {
    WriteData(ns, byte);
  } else {
    Instruction(ns, byte);
  }
}

void Lcd1602::Instruction(std::uint64_t ns, std::uint8_t code) {
  if (code == 0) return;  // no instruction: nothing happens, nothing to wait for
  SettleAddress();
  std::uint64_t takes = kShortNs;
  if (code & 0x80) {  // set DDRAM address
    ac_ = code & 0x7F;
    cgram_selected_ = false;
    dr_ = Ram(ac_);
  } else if (code & 0x40) {  // set CGRAM address
    ac_ = code & 0x3F;
    cgram_selected_ = true;
    dr_ = Ram(ac_);
  } else if (code & 0x20) {  // function set: DL, N, F
    eight_bit_ = code & 0x10;
    two_lines_ = code & 0x08;
    font_5x10_ = code & 0x04;
    low_nibble_next_ = false;
  } else if (code & 0x10) {  // cursor or display shift: S/C, R/L
    const bool right = code & 0x04;
    if (code & 0x08) {
      // The display moves, the counter stays: the cursor goes with its
      // character.
      shift_ = (shift_ + (right ? static_cast<int>(kDdramBytes) - 1 : 1)) % static_cast<int>(kDdramBytes);
    } else {
      // Moving the cursor is setting a DDRAM address: it leaves CGRAM, and
      // the next read gives the character it now stands on.
      cgram_selected_ = false;
      ac_ = StepDdram(ac_, right);
      dr_ = Ram(ac_);
    }
  } else if (code & 0x08) {  // display on/off control: D, C, B
    display_on_ = code & 0x04;
    cursor_on_ = code & 0x02;
    blink_on_ = code & 0x01;
  } else if (code & 0x04) {  // entry mode set: I/D, S
    increment_ = code & 0x02;
    shift_on_write_ = code & 0x01;
  } else if (code & 0x02) {  // return home
    ac_ = 0;
    cgram_selected_ = false;
    shift_ = 0;
    dr_ = Ram(ac_);
    takes = kLongNs;
  } else {  // clear display; it also puts the entry mode back to increment
    ddram_.fill(kSpace);
    ac_ = 0;
    cgram_selected_ = false;
    shift_ = 0;
    increment_ = true;
    dr_ = kSpace;
    takes = kLongNs;
  }
  busy_until_ = ns + takes;
}

void Lcd1602::WriteData(std::uint64_t ns, std::uint8_t byte) {
  SettleAddress();
  dr_ = byte;
  if (cgram_selected_) {
    cgram_[ac_ & 0x3F] = byte;
  } else {
    ddram_[DdramCell(ac_)] = byte;
    // With S set the display moves against the cursor, which seems to stand
    // still; writes to CGRAM never shift it.
    if (shift_on_write_) {
      shift_ = (shift_ + (increment_ ? 1 : static_cast<int>(kDdramBytes) - 1)) % static_cast<int>(kDdramBytes);
    }
  }
  ac_after_ = Step(ac_, increment_);
  ac_moving_ = true;
  busy_until_ = ns + kShortNs;
  ac_moves_at_ = busy_until_ + kAddressUpdateNs;
}

void Lcd1602::ReadData(std::uint64_t ns) {
  // A read while busy gives whatever the data register holds and moves
  // nothing.
  if (Busy(ns)) return;
  SettleAddress();
  // The next address's data is fetched for the next read. A read never
  // shifts the display.
  ac_after_ = Step(ac_, increment_);
  ac_moving_ = true;
  dr_ = Ram(ac_after_);
  busy_until_ = ns + kShortNs;
  ac_moves_at_ = busy_until_ + kAddressUpdateNs;
}

void Lcd1602::SettleAddress() {
  if (!ac_moving_) return;
  ac_ = ac_after_;
  ac_moving_ = false;
}

std::uint8_t Lcd1602::Step(std::uint8_t address, bool up) const {
  if (cgram_selected_) return static_cast<std::uint8_t>((address + (up ? 1 : -1)) & 0x3F);
  return StepDdram(address, up);
}

std::uint8_t Lcd1602::StepDdram(std::uint8_t address, bool up) const {
  if (two_lines_) {
    // The end of the first line runs on into the second, the end of the
    // second back to the first.
    if (up && address == kLineLength - 1) return kSecondLine;
    if (up && address == kSecondLine + kLineLength - 1) return 0;
    if (!up && address == 0) return kSecondLine + kLineLength - 1;
    if (!up && address == kSecondLine) return kLineLength - 1;
  } else {
    if (up && address == kDdramBytes - 1) return 0;
    if (!up && address == 0) return kDdramBytes - 1;
  }
  return static_cast<std::uint8_t>((address + (up ? 1 : -1)) & 0x7F);
}

std::size_t Lcd1602::DdramCell(std::uint8_t address) const {
  // Addresses outside the lines hold no cells of their own; they fall on
  // the cells their low bits name.
  if (two_lines_) return (address & kSecondLine ? kLineLength : 0) + (address & 0x3F) % kLineLength;
  return address % kDdramBytes;
}

std::uint8_t Lcd1602::Ram(std::uint8_t address) const {
  return cgram_selected_ ? cgram_[address & 0x3F] : ddram_[DdramCell(address)];
}

std::optional<std::uint8_t> Lcd1602::BusOut(std::uint64_t ns) const {
  if (!pins_.rw || !pins_.e) return std::nullopt;
  const std::uint8_t value =
      pins_.rs ? dr_ : static_cast<std::uint8_t>((Busy(ns) ? 0x80 : 0) | AddressCounter(ns));
  if (eight_bit_) return value;
  return static_cast<std::uint8_t>(low_nibble_next_ ? value << 4 : value & 0xF0);
}

std::array<Lcd1602::Line, Lcd1602::kRows> Lcd1602::Shown() const {
  std::array<Line, kRows> shown;
  for (Line& line : shown) line.fill(kSpace);
  if (!display_on_) return shown;
  for (int column = 0; column < kColumns; ++column) {
    const std::size_t at = static_cast<std::size_t>(column);
    if (two_lines_) {
      // Both lines move together, each within its own 40 characters.
      const auto offset = static_cast<std::uint8_t>((column + shift_) % kLineLength);
      shown[0][at] = ddram_[DdramCell(offset)];
      shown[1][at] = ddram_[DdramCell(kSecondLine + offset)];
    } else {
      shown[0][at] = ddram_[static_cast<std::size_t>(column + shift_) % kDdramBytes];
    }
  }
  return shown;
}

std::uint8_t Lcd1602::AddressCounter(std::uint64_t ns) const {
  return ac_moving_ && ns >= ac_moves_at_ ? ac_after_ : ac_;
}

std::optional<Lcd1602::Cell> Lcd1602::CursorCell(std::uint64_t ns) const {
  const int address = AddressCounter(ns);
  int row = 0;
  int column = 0;
  if (two_lines_) {
    const int offset = address & 0x3F;
    if (offset >= kLineLength) return std::nullopt;
    row = address & kSecondLine ? 1 : 0;
    column = (offset - shift_ % kLineLength + kLineLength) % kLineLength;
  } else {
    if (address >= static_cast<int>(kDdramBytes)) return std::nullopt;
    column = (address - shift_ + static_cast<int>(kDdramBytes)) % static_cast<int>(kDdramBytes);
  }
  if (column >= kColumns) return std::nullopt;
  return Cell{row, column};
}

bool Lcd1602::BlinkBlock(std::uint64_t ns) {
  constexpr std::uint64_t kSecond = 1'000'000'000;
  const std::uint64_t clocks = ns / kSecond * kOscillatorHz + ns % kSecond * kOscillatorHz / kSecond;
  return (clocks / kBlinkClocks) % 2 == 0;
}

std::string_view CharacterText(std::uint8_t code) {
  static constexpr char kAscii[] =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}";
  // 0xA1-0xDF: the half-width katakana and their punctuation, in the order
  // Unicode's half-width forms keep.
  static constexpr std::string_view kKana[] = {
      "｡", "｢", "｣", "､", "･", "ｦ", "ｧ", "ｨ", "ｩ", "ｪ", "ｫ", "ｬ", "ｭ", "ｮ", "ｯ", "ｰ",
      "ｱ", "ｲ", "ｳ", "ｴ", "ｵ", "ｶ", "ｷ", "ｸ", "ｹ", "ｺ", "ｻ", "ｼ", "ｽ", "ｾ", "ｿ", "ﾀ",
      "ﾁ", "ﾂ", "ﾃ", "ﾄ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾋ", "ﾌ", "ﾍ", "ﾎ", "ﾏ", "ﾐ",
      "ﾑ", "ﾒ", "ﾓ", "ﾔ", "ﾕ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ", "ﾝ", "ﾞ", "ﾟ",
  };
  // 0xE0-0xFF. g, j, p, q and y are the letters drawn with descenders for
  // the 5x10 font; 0xEE is an n under a bar, 0xED a struck L for the pound.
  static constexpr std::string_view kSymbols[] = {
      "α", "ä", "β", "ε", "μ", "σ", "ρ", "g", "√", "⁻¹", "j", "ˣ", "¢", "£", "ñ", "ö",
      "p", "q", "θ", "∞", "Ω", "ü", "Σ", "π", "x̄", "y", "千", "万", "円", "÷", " ", "█",
  };
  if (code < 0x10) return kCgramCharacterText;
  if (code == 0x5C) return "¥";
  if (code == 0x7E) return "→";
  if (code == 0x7F) return "←";
  if (code >= 0x20 && code < 0x7E) return std::string_view(&kAscii[code - 0x20], 1);
  if (code >= 0xA1 && code <= 0xDF) return kKana[code - 0xA1];
  if (code >= 0xE0) return kSymbols[code - 0xE0];
  return " ";
}

}  // namespace board51
