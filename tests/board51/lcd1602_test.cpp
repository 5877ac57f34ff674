// The LCD1602's controller against its datasheet: each instruction's effect
// and execution time, the busy flag and address read back in 8 and 4 bits,
// the initialisation by instruction for a 4-bit wiring, writes lost while
// busy, DDRAM's addressing and the display shift, CGRAM, the blink and the
// text a screen reader gives for each character code.
#include "board51/lcd1602.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board51 {
namespace {

constexpr std::uint64_t kUs = 1'000;
constexpr std::uint64_t kMs = 1'000'000;

// The 8051's side of the wires: E pulses as a program makes them, on a
// clock the test moves on. With four wires only D7..D4 reach the module,
// whose pull-ups hold D3..D0 high, and only D7..D4 come back on a read.
class Bench {
 public:
  explicit Bench(int wires = 8, std::uint64_t start = 20 * kMs) : wires_(wires), now_(start) {}

  Lcd1602 lcd;
  std::uint64_t now() const { return now_; }
  // When the last pulse's E fell.
  std::uint64_t latched() const { return latched_; }
  void Wait(std::uint64_t ns) { now_ += ns; }

  // One E pulse: the pins set up with E low, E high for 500 ns, E low.
  // Returns what the module drove while E was high.
  std::optional<std::uint8_t> Pulse(bool rs, bool rw, std::uint8_t data) {
    if (wires_ == 4) data |= 0x0F;
    Lcd1602Pins pins{rs, rw, false, data};
    lcd.Drive(now_, pins);
    pins.e = true;
    lcd.Drive(now_ + 100, pins);
    std::optional<std::uint8_t> out = lcd.BusOut(now_ + 400);
    pins.e = false;
    lcd.Drive(now_ + 600, pins);
    latched_ = now_ + 600;
    now_ += 1 * kUs;
    if (out && wires_ == 4) *out &= 0xF0;
    return out;
  }
  // A pulse carrying `nibble` on D7..D4.
  std::optional<std::uint8_t> Nibble(bool rs, bool rw, std::uint8_t nibble) {
    return Pulse(rs, rw, static_cast<std::uint8_t>(nibble << 4));
  }
  // A byte as the program moves it over its wires: one pulse on eight, two
  // on four, the high nibble first. Returns the byte read.
  std::uint8_t Transfer(bool rs, bool rw, std::uint8_t byte) {
    if (wires_ == 8) return Pulse(rs, rw, byte).value_or(0xFF);
    const std::uint8_t high = Pulse(rs, rw, byte & 0xF0).value_or(0xF0);
    const std::uint8_t low = Pulse(rs, rw, static_cast<std::uint8_t>(byte << 4)).value_or(0xF0);
    return static_cast<std::uint8_t>(high | low >> 4);
  }
  void Instruction(std::uint8_t code) { Transfer(false, false, code); }
  void Data(std::uint8_t byte) { Transfer(true, false, byte); }
  std::uint8_t Read(bool rs) { return Transfer(rs, true, 0); }
  // Reads the busy flag until it falls, as a careful program does.
  void WaitReady() {
    for (int tries = 0; tries < 1000 && (Read(false) & 0x80); ++tries) Wait(5 * kUs);
  }
  // Each byte followed by a wait for the busy flag.
  void Instructions(const std::vector<std::uint8_t>& codes) {
    for (std::uint8_t code : codes) {
      Instruction(code);
      WaitReady();
    }
  }
  void Text(std::string_view text) {
    for (char c : text) {
      Data(static_cast<std::uint8_t>(c));
      WaitReady();
    }
  }

 private:
  int wires_;
  std::uint64_t now_;
  std::uint64_t latched_ = 0;
};

std::string LineText(const Lcd1602::Line& line) {
  std::string text;
  for (std::uint8_t code : line) text += CharacterText(code);
  return text;
}

// Text padded with spaces to a line's 16 characters.
std::string Padded(std::string_view text) {
  std::string line(text);
  line.resize(Lcd1602::kColumns, ' ');
  return line;
}

TEST(Lcd1602, EachInstructionDoesItsWorkAndIsBusyForItsTime) {
  // Every row starts from: 8 bits, 2 lines, display, cursor and blink on,
  // increment, "ABC" written from address 0, the display shifted left once.
  struct Row {
    const char* name;
    std::vector<std::uint8_t> before;  // further instructions first
    bool rs, rw;
    std::uint8_t code;
    std::uint64_t takes;
    void (*check)(const Lcd1602& lcd, std::uint64_t done);
  };
  const Row rows[] = {
      {"clear display: spaces, home, increment again, S kept", {0x05}, false, false, 0x01, 1'520'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         for (std::uint8_t code : lcd.ddram()) EXPECT_EQ(code, 0x20);
         EXPECT_EQ(lcd.AddressCounter(done), 0);
         EXPECT_EQ(lcd.display_shift(), 0);
         EXPECT_TRUE(lcd.increment());
         EXPECT_TRUE(lcd.shift_on_write());
       }},
      {"return home: address 0, no shift, text kept", {}, false, false, 0x02, 1'520'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.AddressCounter(done), 0);
         EXPECT_EQ(lcd.display_shift(), 0);
         EXPECT_EQ(LineText(lcd.Shown()[0]), Padded("ABC"));
       }},
      {"entry mode set: decrement with shift", {}, false, false, 0x05, 37'000,
       [](const Lcd1602& lcd, std::uint64_t) {
         EXPECT_FALSE(lcd.increment());
         EXPECT_TRUE(lcd.shift_on_write());
       }},
      {"display off: blank glass, DDRAM kept", {}, false, false, 0x08, 37'000,
       [](const Lcd1602& lcd, std::uint64_t) {
         EXPECT_FALSE(lcd.display_on());
         EXPECT_FALSE(lcd.cursor_on());
         EXPECT_FALSE(lcd.blink_on());
         EXPECT_EQ(LineText(lcd.Shown()[0]), Padded(""));
         EXPECT_EQ(lcd.ddram()[1], 'B');
       }},
      {"cursor shift right: the counter moves, the display stays", {}, false, false, 0x14, 37'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.AddressCounter(done), 4);
         EXPECT_EQ(lcd.display_shift(), 1);
       }},
      {"display shift right: the display moves, the counter stays", {}, false, false, 0x1C, 37'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.AddressCounter(done), 3);
         EXPECT_EQ(lcd.display_shift(), 0);
         EXPECT_EQ(LineText(lcd.Shown()[0]), Padded("ABC"));
       }},
      {"function set: 4 bits, 1 line", {}, false, false, 0x20, 37'000,
       [](const Lcd1602& lcd, std::uint64_t) {
         EXPECT_EQ(lcd.interface_bits(), 4);
         EXPECT_FALSE(lcd.two_lines());
       }},
      {"set CGRAM address", {}, false, false, 0x48, 37'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.AddressCounter(done), 0x08);
         EXPECT_TRUE(lcd.addressing_cgram());
       }},
      {"set DDRAM address", {0x48}, false, false, 0xC5, 37'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.AddressCounter(done), 0x45);
         EXPECT_FALSE(lcd.addressing_cgram());
       }},
      {"write data", {}, true, false, 'Z', 37'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.ddram()[3], 'Z');
         EXPECT_EQ(lcd.AddressCounter(done), 4);
       }},
      {"read data", {0x81}, true, true, 0, 37'000,
       [](const Lcd1602& lcd, std::uint64_t done) {
         EXPECT_EQ(lcd.AddressCounter(done), 2);
         EXPECT_EQ(lcd.display_shift(), 1);
       }},
      {"read busy flag and address: no time, no change", {}, false, true, 0, 0,
       [](const Lcd1602& lcd, std::uint64_t done) { EXPECT_EQ(lcd.AddressCounter(done), 3); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench bench;
    bench.Instructions({0x38, 0x0F, 0x06});
    bench.Text("ABC");
    bench.Instructions({0x18});
    bench.Instructions(row.before);
    bench.Pulse(row.rs, row.rw, row.code);
    const std::uint64_t at = bench.latched();
    if (row.takes > 0) {
      EXPECT_TRUE(bench.lcd.Busy(at + row.takes - 1));
    }
    EXPECT_FALSE(bench.lcd.Busy(at + row.takes));
    row.check(bench.lcd, at + row.takes + 4'000);
  }
}

TEST(Lcd1602, BusyFlagAndAddressReadBackInEightAndFourBits) {
  for (int wires : {8, 4}) {
    SCOPED_TRACE(wires);
    Bench bench(wires);
    if (wires == 4) {
      bench.Nibble(false, false, 0x2);  // taken as an 8-bit write: to 4 bits
      bench.WaitReady();
    }
    bench.Instructions({wires == 8 ? std::uint8_t{0x38} : std::uint8_t{0x28}, 0x0C});
    // A read gives BF and AC6..AC0; on four wires, BF AC6 AC5 AC4 first,
    // then AC3..AC0.
    auto read = [&] {
      if (wires == 8) return std::vector<std::uint8_t>{bench.Pulse(false, true, 0).value()};
      return std::vector<std::uint8_t>{bench.Pulse(false, true, 0).value(), bench.Pulse(false, true, 0).value()};
    };
    auto expected = [&](std::uint8_t value) {
      if (wires == 8) return std::vector<std::uint8_t>{value};
      return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value & 0xF0),
                                       static_cast<std::uint8_t>(value << 4)};
    };
    bench.Instruction(0xC5);
    const std::uint64_t set = bench.latched();
    EXPECT_EQ(read(), expected(0x80 | 0x45)) << "busy";
    bench.Wait(set + 37 * kUs - bench.now());
    EXPECT_EQ(read(), expected(0x45)) << "free";

    // After a data write the busy flag falls first and the counter moves
    // 4 µs later.
    bench.Data('x');
    const std::uint64_t written = bench.latched();
    bench.Wait(written + 37 * kUs - bench.now());
    EXPECT_EQ(read(), expected(0x45)) << "free, counter not yet moved";
    bench.Wait(written + 41 * kUs - bench.now());
    EXPECT_EQ(read(), expected(0x46)) << "counter moved";
  }
  // The module drives the bus only for a read, and only while E is high.
  Lcd1602 lcd;
  lcd.Drive(0, {false, false, true, 0x00});
  EXPECT_EQ(lcd.BusOut(0), std::nullopt);
  lcd.Drive(100, {false, true, false, 0x00});
  EXPECT_EQ(lcd.BusOut(100), std::nullopt);
  lcd.Drive(200, {false, true, true, 0x00});
  EXPECT_EQ(lcd.BusOut(200), std::optional<std::uint8_t>(0x80)) << "busy from power-on";
  EXPECT_EQ(lcd.BusOut(10 * kMs), std::optional<std::uint8_t>(0x00)) << "the reset's busy time over";
}

TEST(Lcd1602, AWriteTakesThePinsAsTheyStoodWhileEWasHigh) {
  // A program that moves E and the data in one instruction (MOV P2,A with
  // both on P2) changes the data too late: the module has already taken it.
  Lcd1602 lcd;
  const std::uint64_t t = 20 * kMs;
  lcd.Drive(t, {false, false, true, 0x0C});
  lcd.Drive(t + 1 * kUs, {true, false, false, 0x00});  // display on, not a write of 0x00
  lcd.Drive(t + 100 * kUs, {true, false, true, 'A'});
  lcd.Drive(t + 101 * kUs, {false, true, false, 'B'});
  EXPECT_TRUE(lcd.display_on());
  EXPECT_EQ(LineText(lcd.Shown()[0]), Padded("A"));
}

TEST(Lcd1602, FourBitInitialisationByInstructionThenHello) {
  // The datasheet's flowchart for a 4-bit wiring, from whatever state the
  // module's interface is in when the program starts.
  struct Row {
    const char* name;
    bool restarted;          // the program starts again without the module losing power
    bool half_a_byte_sent;   // ... in the middle of a 4-bit byte
  };
  const Row rows[] = {
      {"after power-on", false, false},
      {"after a restart, in 4 bits", true, false},
      {"after a restart half-way through a byte", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench bench(4, 0);
    if (row.restarted) {
      bench.Wait(20 * kMs);
      bench.Nibble(false, false, 0x2);
      bench.WaitReady();
      bench.Instructions({0x28, 0x0C});
      bench.Text("old");
      if (row.half_a_byte_sent) bench.Nibble(false, false, 0x8);
      ASSERT_EQ(bench.lcd.interface_bits(), 4);
    }
    bench.Wait(15 * kMs + 100 * kUs);  // more than 15 ms after power-on
    bench.Nibble(false, false, 0x3);   // function set, taken as 8 bits at power-on
    bench.Wait(4100 * kUs);
    bench.Nibble(false, false, 0x3);
    bench.Wait(100 * kUs);
    bench.Nibble(false, false, 0x3);
    bench.Wait(100 * kUs);
    bench.Nibble(false, false, 0x2);   // to 4 bits, still one write
    bench.WaitReady();                 // the busy flag can be read from here on
    EXPECT_EQ(bench.lcd.interface_bits(), 4);
    bench.Instructions({0x28, 0x08, 0x01, 0x06, 0x0C});
    EXPECT_TRUE(bench.lcd.two_lines());
    bench.Text("Hello");
    bench.Wait(10 * kUs);

    EXPECT_EQ(LineText(bench.lcd.Shown()[0]), Padded("Hello"));
    EXPECT_EQ(LineText(bench.lcd.Shown()[1]), Padded(""));
    EXPECT_EQ(bench.lcd.CursorCell(bench.now()), (Lcd1602::Cell{0, 5}));
    bench.Instructions({0x80});
    std::string read_back;
    for (int i = 0; i < 5; ++i) {
      read_back += static_cast<char>(bench.Read(true));
      bench.WaitReady();
    }
    EXPECT_EQ(read_back, "Hello");
  }
}

TEST(Lcd1602, WhatIsSentWhileBusyIsLost) {
  struct Step {
    bool rs;
    std::uint8_t byte;
    std::uint64_t then_wait;
  };
  struct Row {
    const char* name;
    int wires;
    std::uint64_t start;  // from power-on
    bool initialise;      // function set, display on, entry mode first
    std::vector<Step> steps;
    std::string line;
    std::uint8_t address;
  };
  const Row rows[] = {
      {"a character 10 µs after the one before", 8, 20 * kMs, true,
       {{true, 'A', 10 * kUs}, {true, 'B', 100 * kUs}, {true, 'C', 100 * kUs}}, "AC", 2},
      {"every other character at 20 µs apart in 4 bits, the nibbles still in step", 4, 20 * kMs, true,
       {{true, 'H', 20 * kUs}, {true, 'E', 20 * kUs}, {true, 'L', 20 * kUs}, {true, 'L', 20 * kUs},
        {true, 'O', 100 * kUs}},
       "HLO", 3},
      {"none when only the first nibble comes while busy: the second completes the byte", 4, 20 * kMs, true,
       {{true, 'A', 35'500}, {true, 'B', 100 * kUs}, {true, 'C', 100 * kUs}}, "ABC", 3},
      {"an address set during clear display", 8, 20 * kMs, true,
       {{false, 0x01, 100 * kUs}, {false, 0xC0, 2 * kMs}, {true, 'X', 100 * kUs}}, "X", 1},
      {"display on during the power-on reset", 8, 5 * kMs, false,
       {{false, 0x0C, 6 * kMs}, {true, 'A', 100 * kUs}}, "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench bench(row.wires, row.start);
    if (row.initialise) {
      if (row.wires == 4) {
        bench.Nibble(false, false, 0x2);
        bench.WaitReady();
      }
      bench.Instructions({row.wires == 8 ? std::uint8_t{0x38} : std::uint8_t{0x28}, 0x0C, 0x06});
    }
    for (const Step& step : row.steps) {
      bench.Transfer(step.rs, false, step.byte);
      bench.Wait(step.then_wait);
    }
    EXPECT_EQ(LineText(bench.lcd.Shown()[0]), Padded(row.line));
    EXPECT_EQ(bench.lcd.AddressCounter(bench.now()), row.address);
  }
}

TEST(Lcd1602, DdramAddressingAndTheDisplayShift) {
  enum Kind { kInstruction, kWrite, kRead };
  struct Step {
    Kind kind;
    std::string_view bytes;  // instruction codes, or the text written, or one byte per read
  };
  struct Row {
    const char* name;
    std::uint8_t function_set, entry_mode;
    std::vector<Step> steps;
    std::string first, second;  // the lines shown
    std::uint8_t address;
    std::optional<Lcd1602::Cell> cursor;
  };
  const Row rows[] = {
      {"2 lines: the first line's end runs on into the second", 0x38, 0x06,
       {{kInstruction, "\xA7"}, {kWrite, "AB"}}, "", "B", 0x41, Lcd1602::Cell{1, 1}},
      {"2 lines: the second line's end runs back to the first", 0x38, 0x06,
       {{kInstruction, "\xE7"}, {kWrite, "AB"}}, "B", "", 0x01, Lcd1602::Cell{0, 1}},
      {"2 lines, decrement: from address 0 to the second line's end", 0x38, 0x04,
       {{kInstruction, "\x80"}, {kWrite, "AB"}}, "A", "", 0x66, std::nullopt},
      {"2 lines, decrement: from the second line to the first line's end", 0x38, 0x04,
       {{kInstruction, "\xC0"}, {kWrite, "AB"}}, "", "A", 0x26, std::nullopt},
      {"1 line: 0x4F runs on to 0x00, the second row stays blank", 0x30, 0x06,
       {{kInstruction, "\xCF"}, {kWrite, "AB"}, {kInstruction, "\xC0"}, {kWrite, "C"}}, "B", "", 0x41,
       std::nullopt},
      {"a display shift left moves both lines", 0x38, 0x06,
       {{kWrite, "ABCDEFGHIJKLMNOPQ"}, {kInstruction, "\xC0"}, {kWrite, "abcdefghijklmnopq"},
        {kInstruction, "\x18"}},
       "BCDEFGHIJKLMNOPQ", "bcdefghijklmnopq", 0x51, std::nullopt},
      {"a display shift right brings each line's end in at the left", 0x38, 0x06,
       {{kInstruction, "\xA7"}, {kWrite, "Z"}, {kInstruction, "\xE7"}, {kWrite, "zA"}, {kInstruction, "\x1C"}},
       "ZA", "z", 0x01, Lcd1602::Cell{0, 2}},
      {"1 line: a display shift right brings 0x4F in", 0x30, 0x06,
       {{kInstruction, "\xCF"}, {kWrite, "ZA"}, {kInstruction, "\x1C"}}, "ZA", "", 0x01, Lcd1602::Cell{0, 2}},
      {"a cursor shift moves the counter, not the text", 0x38, 0x06,
       {{kWrite, "AB"}, {kInstruction, "\x10\x10\x14"}}, "AB", "", 0x01, Lcd1602::Cell{0, 1}},
      {"a cursor shift left from address 0 goes to the second line's end", 0x38, 0x06,
       {{kInstruction, "\x10"}}, "", "", 0x67, std::nullopt},
      {"increment with shift: the text runs in from the right", 0x38, 0x07,
       {{kInstruction, "\x90"}, {kWrite, "ABC"}}, "             ABC", "", 0x13, std::nullopt},
      {"decrement with shift: the display moves right with each character", 0x38, 0x05,
       {{kInstruction, "\x82"}, {kWrite, "ABC"}}, "   CBA", "", 0x67, Lcd1602::Cell{1, 2}},
      {"a read never shifts the display", 0x38, 0x07,
       {{kInstruction, "\x90"}, {kWrite, "AB"}, {kInstruction, "\x90"}, {kRead, "ab"}}, "              AB", "",
       0x12, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bench bench;
    bench.Instructions({row.function_set, 0x0C, row.entry_mode});
    for (const Step& step : row.steps) {
      for (char byte : step.bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        if (step.kind == kInstruction) bench.Instruction(value);
        if (step.kind == kWrite) bench.Data(value);
        if (step.kind == kRead) bench.Read(true);
        bench.WaitReady();
      }
    }
    bench.Wait(10 * kUs);
    EXPECT_EQ(LineText(bench.lcd.Shown()[0]), Padded(row.first));
    EXPECT_EQ(LineText(bench.lcd.Shown()[1]), Padded(row.second));
    EXPECT_EQ(bench.lcd.AddressCounter(bench.now()), row.address);
    EXPECT_EQ(bench.lcd.CursorCell(bench.now()), row.cursor);
  }
}

TEST(Lcd1602, ACustomCharacterIsDefinedInCgramAndShown) {
  Bench bench;
  // Entry mode with shift: writes to CGRAM still never move the display.
  bench.Instructions({0x38, 0x0C, 0x07});
  const std::uint8_t bell[8] = {0x04, 0x0E, 0x0E, 0x0E, 0x1F, 0x00, 0x04, 0x00};
  bench.Instructions({0x48});  // character 1's first row
  for (std::uint8_t row : bell) {
    bench.Data(row);
    bench.WaitReady();
  }
  bench.Wait(10 * kUs);
  EXPECT_EQ(bench.lcd.AddressCounter(bench.now()), 0x10) << "the counter ran on through CGRAM";
  EXPECT_TRUE(bench.lcd.addressing_cgram());
  EXPECT_EQ(bench.lcd.display_shift(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bench.lcd.cgram()[static_cast<std::size_t>(8 + i)], bell[i]) << i;

  // Codes 0x01 and 0x09 both show it.
  bench.Instructions({0x06, 0x80});
  bench.Data(0x01);
  bench.WaitReady();
  bench.Data(0x09);
  bench.WaitReady();
  const Lcd1602::Line line = bench.lcd.Shown()[0];
  EXPECT_EQ(line[0], 0x01);
  EXPECT_EQ(line[1], 0x09);
  EXPECT_EQ(LineText(line), std::string(kCgramCharacterText) + std::string(kCgramCharacterText) + Padded("").substr(2));

  // Read back through the data register after setting the CGRAM address.
  bench.Instructions({0x48});
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(bench.Read(true), bell[i]) << i;
    bench.WaitReady();
  }
  // A cursor shift leaves CGRAM for DDRAM, one step on from the counter.
  bench.Instructions({0x14});
  bench.Wait(10 * kUs);
  EXPECT_FALSE(bench.lcd.addressing_cgram());
  EXPECT_EQ(bench.lcd.AddressCounter(bench.now()), 0x11);

  // CGRAM's 64 bytes wrap around.
  bench.Instructions({0x7F});
  bench.Data(0x1F);
  bench.Wait(50 * kUs);
  EXPECT_EQ(bench.lcd.cgram()[63], 0x1F);
  EXPECT_EQ(bench.lcd.AddressCounter(bench.now()), 0x00);
}

TEST(Lcd1602, ScreenReaderTextForEachRangeOfRomA00) {
  struct Row {
    std::uint8_t code;
    std::string_view text;
  };
  const Row rows[] = {
      {0x00, kCgramCharacterText}, {0x07, kCgramCharacterText}, {0x08, kCgramCharacterText},
      {0x0F, kCgramCharacterText}, {0x10, " "},  {0x1F, " "},  {0x20, " "},  {0x30, "0"},
      {0x41, "A"},  {0x5B, "["},  {0x5C, "¥"},  {0x5D, "]"},  {0x7D, "}"},  {0x7E, "→"},
      {0x7F, "←"},  {0x80, " "},  {0x9F, " "},  {0xA0, " "},  {0xA1, "｡"},  {0xA5, "･"},
      {0xA6, "ｦ"},  {0xB0, "ｰ"},  {0xB1, "ｱ"},  {0xDD, "ﾝ"},  {0xDE, "ﾞ"},  {0xDF, "ﾟ"},
      {0xE0, "α"},  {0xE1, "ä"},  {0xE2, "β"},  {0xE4, "μ"},  {0xE7, "g"},  {0xE8, "√"},
      {0xEF, "ö"},  {0xF2, "θ"},  {0xF3, "∞"},  {0xF4, "Ω"},  {0xF6, "Σ"},  {0xF7, "π"},
      {0xFA, "千"}, {0xFB, "万"}, {0xFC, "円"}, {0xFD, "÷"}, {0xFE, " "},  {0xFF, "█"},
  };
  for (const Row& row : rows) EXPECT_EQ(CharacterText(row.code), row.text) << int{row.code};

  // The katakana run in the order of Unicode's half-width forms, U+FF61 on.
  for (int code = 0xA1; code <= 0xDF; ++code) {
    const int point = 0xFF61 + (code - 0xA1);
    const std::string utf8 = {static_cast<char>(0xE0 | point >> 12), static_cast<char>(0x80 | (point >> 6 & 0x3F)),
                              static_cast<char>(0x80 | (point & 0x3F))};
    EXPECT_EQ(CharacterText(static_cast<std::uint8_t>(code)), utf8) << code;
  }
}

TEST(Lcd1602, TheBlinkAlternatesEvery102400OscillatorClocks) {
  // At 270 kHz the 102,400 clocks are 379,259,259.26 ns.
  struct Row {
    std::uint64_t ns;
    bool block;
  };
  const Row rows[] = {
      {0, true}, {379'259'259, true}, {379'259'260, false}, {758'518'518, false}, {758'518'519, true},
  };
  for (const Row& row : rows) EXPECT_EQ(Lcd1602::BlinkBlock(row.ns), row.block) << row.ns;
}

TEST(Lcd1602, ACopyHoldsTheWholeStateHalfWayThroughAByte) {
  Bench bench(4);
  bench.Nibble(false, false, 0x2);
  bench.WaitReady();
  bench.Instructions({0x28, 0x0C, 0x06});
  bench.Nibble(true, false, 'K' >> 4);
  const Lcd1602 snapshot = bench.lcd;
  bench.Nibble(true, false, 'K' & 0x0F);
  EXPECT_EQ(LineText(bench.lcd.Shown()[0]), Padded("K"));

  // Back at the snapshot, the same low nibble finishes the same byte.
  Lcd1602 rewound = snapshot;
  const std::uint8_t low = ('K' & 0x0F) << 4 | 0x0F;  // D3..D0 pulled high
  rewound.Drive(bench.latched() - 600, {true, false, false, low});
  rewound.Drive(bench.latched() - 500, {true, false, true, low});
  rewound.Drive(bench.latched(), {true, false, false, low});
  EXPECT_EQ(rewound, bench.lcd);
}

}  // namespace
}  // namespace board51
