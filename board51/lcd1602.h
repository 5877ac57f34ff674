#pragma once
// The LCD1602 character module's controller, the HD44780U, as the learner's
// program meets it through the module's pins: the instruction set, the 8-bit
// and 4-bit interfaces, the busy flag and each instruction's execution time,
// DDRAM and CGRAM, the display shift, the cursor and its blink. Pure logic:
// the board says when the pins change and what time it is.
//
// Times are nanoseconds since the module was powered, with the oscillator at
// its nominal 270 kHz. The module is a plain value: a copy is its whole state,
// so the board's snapshots of itself hold the module too.
//
// The module is as strict as a real one: an instruction or a character sent
// while the busy flag is up is lost, so a program that writes faster than the
// module works loses characters, as it would on the bench.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace board51 {

// The module's pins as the 8051 drives them. `data` is D7..D0. A module
// wired with only D7..D4 sees D3..D0 held high by its own pull-ups: the board
// passes them as 1s, which matters for the writes made before the program
// has switched the module to 4 bits.
struct Lcd1602Pins {
  bool rs = false;  // 0: instruction register, 1: data register
  bool rw = false;  // 0: write, 1: read
  bool e = false;
  std::uint8_t data = 0;
  bool operator==(const Lcd1602Pins&) const = default;
};

class Lcd1602 {
 public:
  static constexpr int kColumns = 16;
  static constexpr int kRows = 2;
  static constexpr std::size_t kDdramBytes = 80;
  static constexpr std::size_t kCgramBytes = 64;

  // The execution times at fosc = 270 kHz.
  static constexpr std::uint64_t kPowerOnBusyNs = 10'000'000;  // the reset's own busy time
  static constexpr std::uint64_t kShortNs = 37'000;            // most instructions, data writes and reads
  static constexpr std::uint64_t kLongNs = 1'520'000;          // clear display, return home
  // After a data write or read the address counter moves this long after
  // the busy flag has fallen: a program that reads the address at once sees
  // the old one.
  static constexpr std::uint64_t kAddressUpdateNs = 4'000;
  // The blink alternates the cursor's cell between a block of all its dots
  // and its character every 102,400 oscillator clocks (409.6 ms at 250 kHz).
  static constexpr std::uint64_t kBlinkClocks = 102'400;
  static constexpr std::uint64_t kOscillatorHz = 270'000;

  // The module as the power-on reset leaves it: 8-bit interface, one line,
  // display, cursor and blink off, increment without shift, DDRAM cleared to
  // spaces, busy for kPowerOnBusyNs.
  Lcd1602();

  // The pins as they are from `ns` on. A write takes place as E falls, with
  // RS, RW and the data as they stood while E was high; in 4-bit mode every
  // second fall completes a byte, its high nibble sent first. A read's fall
  // ends it, and a data read then moves the address counter. Times never go
  // back.
  void Drive(std::uint64_t ns, const Lcd1602Pins& pins);

  // What the module puts on D7..D0 at `ns` while RW and E are high: the busy
  // flag and the address counter (RS = 0) or the data register (RS = 1). In
  // 4-bit mode the nibble due is on D7..D4 and D3..D0 read 0. nullopt while
  // the module drives nothing.
  std::optional<std::uint8_t> BusOut(std::uint64_t ns) const;

  // ---- The state, for the display and the screen reader.
  using Line = std::array<std::uint8_t, kColumns>;
  // The character codes on the glass, row by row, after the display shift;
  // spaces when the display is off, and on the second row in 1-line mode.
  std::array<Line, kRows> Shown() const;
  // DDRAM by cell: cells 0-39 are addresses 0x00-0x27; cells 40-79 are
  // 0x40-0x67 in 2-line mode, 0x28-0x4F in 1-line mode.
  const std::array<std::uint8_t, kDdramBytes>& ddram() const { return ddram_; }
  // CGRAM: eight characters of eight rows; a row's bits 4..0 are its dots,
  // left to right. Codes 0x00-0x07 and 0x08-0x0F show characters 0-7.
  const std::array<std::uint8_t, kCgramBytes>& cgram() const { return cgram_; }

  // The address counter as a busy-flag read would give it at `ns`.
  std::uint8_t AddressCounter(std::uint64_t ns) const;
  bool addressing_cgram() const { return cgram_selected_; }
  // Where on the glass the cursor stands: the cell showing the DDRAM
  // address the counter holds, whatever C, B and D are. nullopt when that
  // address is shifted off the 16 columns or is no display address. The
  // module still places the cursor by the counter's value while it points
  // into CGRAM, where its place means nothing.
  struct Cell {
    int row = 0;
    int column = 0;
    bool operator==(const Cell&) const = default;
  };
  std::optional<Cell> CursorCell(std::uint64_t ns) const;

  bool display_on() const { return display_on_; }
  bool cursor_on() const { return cursor_on_; }
  bool blink_on() const { return blink_on_; }
  // True while the blink shows the block, false while it shows the
  // character; the oscillator runs from power-on, so the phase is the
  // time's alone.
  static bool BlinkBlock(std::uint64_t ns);
  int interface_bits() const { return eight_bit_ ? 8 : 4; }
  bool two_lines() const { return two_lines_; }
  // The 5x10 font, which the module shows only in 1-line mode.
  bool font_5x10() const { return font_5x10_ && !two_lines_; }
  bool increment() const { return increment_; }
  bool shift_on_write() const { return shift_on_write_; }
  // How far the display stands shifted to the left, 0-79 (a right shift from
  // home gives 79).
  int display_shift() const { return shift_; }
  bool Busy(std::uint64_t ns) const { return ns < busy_until_; }

  bool operator==(const Lcd1602&) const = default;

 private:
  void Latch(std::uint64_t ns, const Lcd1602Pins& pins);
  void Instruction(std::uint64_t ns, std::uint8_t code);
  void WriteData(std::uint64_t ns, std::uint8_t byte);
  void ReadData(std::uint64_t ns);
  // The counter's move after a data write or read, done now.
  void SettleAddress();
  // The counter one step on (up) or back, through CGRAM or DDRAM.
  std::uint8_t Step(std::uint8_t address, bool up) const;
  std::uint8_t StepDdram(std::uint8_t address, bool up) const;
  std::size_t DdramCell(std::uint8_t address) const;
  std::uint8_t Ram(std::uint8_t address) const;

  std::array<std::uint8_t, kDdramBytes> ddram_{};
  std::array<std::uint8_t, kCgramBytes> cgram_{};
  std::uint8_t ac_ = 0;
  bool cgram_selected_ = false;
  // A data write or read's pending move of the counter.
  bool ac_moving_ = false;
  std::uint8_t ac_after_ = 0;
  std::uint64_t ac_moves_at_ = 0;
  std::uint8_t dr_ = 0;  // the data register: what a data read gives
  int shift_ = 0;
  bool eight_bit_ = true;
  bool two_lines_ = false;
  bool font_5x10_ = false;
  bool increment_ = true;
  bool shift_on_write_ = false;
  bool display_on_ = false;
  bool cursor_on_ = false;
  bool blink_on_ = false;
  std::uint64_t busy_until_ = kPowerOnBusyNs;
  // 4-bit interface: whether the next E fall carries the low nibble, and
  // the high nibble already received.
  bool low_nibble_next_ = false;
  std::uint8_t high_nibble_ = 0;
  Lcd1602Pins pins_{};
};

// The text a screen reader gives for a character code, in UTF-8, under the
// character ROM the LCD1602 carries (code A00): ASCII with ¥ for 0x5C and
// arrows at 0x7E and 0x7F, the half-width katakana, and the Greek letters and
// symbols at 0xE0-0xFF. Codes the ROM leaves blank read as a space. The
// program's own characters (0x00-0x0F) have no text of their own: they give
// kCgramCharacterText, and the caller may name them by their number, code & 7.
inline constexpr std::string_view kCgramCharacterText = "□";
std::string_view CharacterText(std::uint8_t code);

}  // namespace board51
