// The board's built-in examples, each run on the simulated 8051 at its own
// crystal, and held to what a learner should see: the display and the LEDs
// read back from the port writes the program makes, the keys pressed as a
// hand presses them (with contact bounce), the text a 9600 baud terminal
// receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board51/examples.h"
#include "mcs51/cpu.h"
#include "mcs51/hex.h"
#include "mcs51/serial_terminal.h"
#include "radixcore/gbk.h"

namespace {

using Cycle = std::uint64_t;

// The board's wiring: P0 the segments, P2 the digits (LED1 to LED4), both
// lit by a 0; the keys on P3, pulled low while held.
constexpr std::array<std::uint8_t, 10> kDigitCodes = {0x28, 0xEE, 0x32, 0xA2, 0xE4, 0xA1, 0x21, 0xEA, 0x20, 0xA0};
constexpr std::array<std::uint8_t, 4> kDigitSelects = {0xBF, 0xDF, 0xEF, 0x7F};
constexpr std::uint8_t kBlankCode = 0xFF;
constexpr int kKey1 = 2;  // P3.2, INT0
constexpr int kKey2 = 3;  // P3.3, INT1

const board51::Example& Find(std::string_view file) {
  for (const board51::Example& example : board51::Examples()) {
    if (example.fileName == file) return example;
  }
  ADD_FAILURE() << "no example " << file;
  return board51::Examples().front();
}

struct PortWrite {
  Cycle cycle;
  int port;
  std::uint8_t latch;
};

// The board around the chip: it keeps every port latch change and listens
// on TXD with a terminal at 9600 baud.
class Board : public mcs51::PortListener {
 public:
  explicit Board(const board51::Example& example) : crystal_(example.crystalHz), terminal_(crystal_, 9600) {
    const mcs51::HexLoad load = mcs51::ReadIntelHex(example.hex);
    if (!load.ok) {
      ADD_FAILURE() << example.fileName << ": " << Utf8FromGbk(load.message);
      return;
    }
    cpu_.LoadCode(load.image->bytes);
    cpu_.set_listener(this);
  }

  void OnPortLatch(Cycle cycle, int port, std::uint8_t latch) override { writes_.push_back({cycle, port, latch}); }
  void OnTxd(Cycle cycle, bool level) override { terminal_.Edge(cycle, level); }

  Cycle CyclesIn(double seconds) const { return static_cast<Cycle>(std::llround(seconds * crystal_ / 12)); }
  double Seconds(Cycle cycles) const { return static_cast<double>(cycles) * 12 / crystal_; }
  Cycle now() const { return cpu_.cycles(); }
  void Run(double seconds) { cpu_.Run(CyclesIn(seconds)); }

  // A press of the key on P3.<bit>: contact bounce for the first 1 ms (five
  // short contacts), held for `held` seconds, the same bounce on letting go,
  // then released for `after` seconds.
  void Press(int bit, double held, double after) {
    Bounce(bit);
    cpu_.SetPinPulledLow(3, bit, true);
    Run(held);
    Bounce(bit);
    cpu_.SetPinPulledLow(3, bit, false);
    Run(after);
  }

  // The latches written to one port from `from` on, in order.
  std::vector<PortWrite> Writes(int port, Cycle from = 0) const {
    std::vector<PortWrite> found;
    for (const PortWrite& write : writes_) {
      if (write.port == port && write.cycle >= from) found.push_back(write);
    }
    return found;
  }
  const std::vector<PortWrite>& writes() const { return writes_; }

  std::string ReceivedText() {
    terminal_.Advance(now());
    return terminal_.TakeBytes();
  }
  std::uint64_t framing_errors() const { return terminal_.framing_errors(); }

 private:
  void Bounce(int bit) {
    for (int i = 0; i < 5; ++i) {
      cpu_.SetPinPulledLow(3, bit, true);
      Run(0.0001);
      cpu_.SetPinPulledLow(3, bit, false);
      Run(0.0001);
    }
  }

  double crystal_;
  mcs51::Cpu cpu_;
  mcs51::SerialTerminal terminal_;
  std::vector<PortWrite> writes_;
};

// For each digit, LED1 to LED4, the machine cycles it was lit with each P0
// code within [from, to), replayed from the latch writes (both ports start
// at 0xFF, as after reset).
using LitTimes = std::array<std::map<std::uint8_t, Cycle>, 4>;

LitTimes Lit(const std::vector<PortWrite>& writes, Cycle from, Cycle to) {
  LitTimes lit;
  std::uint8_t p0 = 0xFF, p2 = 0xFF;
  Cycle since = from;
  auto count_until = [&](Cycle until) {
    if (until <= since) return;
    for (std::size_t digit = 0; digit < kDigitSelects.size(); ++digit) {
      const std::uint8_t select_bit = static_cast<std::uint8_t>(~kDigitSelects[digit]);
      if ((p2 & select_bit) == 0) lit[digit][p0] += until - since;
    }
    since = until;
  };
  for (const PortWrite& write : writes) {
    if (write.cycle >= to) break;
    if (write.port != 0 && write.port != 2) continue;
    count_until(std::max(write.cycle, from));
    (write.port == 0 ? p0 : p2) = write.latch;
  }
  count_until(to);
  return lit;
}

// What the display shows: each digit's character is the one its longest-lit
// code draws; a blank or never-lit digit is a space, a code that is no
// digit a '?'.
std::string Shows(const LitTimes& lit) {
  std::string text;
  for (const auto& codes : lit) {
    const auto longest = std::max_element(codes.begin(), codes.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    if (longest == codes.end() || longest->first == kBlankCode) {
      text += ' ';
      continue;
    }
    const auto digit = std::find(kDigitCodes.begin(), kDigitCodes.end(), longest->first);
    text += digit == kDigitCodes.end() ? '?' : static_cast<char>('0' + (digit - kDigitCodes.begin()));
  }
  return text;
}

// ---- The six, as the board's buttons give them.

TEST(Examples, EachButtonGivesItsOwnSourceInGbkWithCrlf) {
  const auto& examples = board51::Examples();
  ASSERT_EQ(examples.size(), 6u);
  const std::array<const char*, 6> files = {"ex1_count.c",    "ex2_scan.c",  "ex3_flow.asm",
                                            "ex4_keycount.c", "ex5_hello.c", "ex6_hello_12mhz.c"};
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const board51::Example& example = examples[i];
    SCOPED_TRACE(example.fileName);
    EXPECT_EQ(example.fileName, files[i]);
    EXPECT_EQ(example.crystalHz, i == 5 ? 12000000 : 11059200);
    // Each source opens with its caption.
    const std::string first_line = example.source.substr(0, example.source.find("\r\n"));
    EXPECT_NE(first_line.find(example.caption), std::string::npos) << Utf8FromGbk(first_line);
    // The sources hold no '?': one here is a character GBK could not take.
    EXPECT_EQ(example.source.find('?'), std::string::npos);
    for (std::size_t at = example.source.find('\n'); at != std::string::npos; at = example.source.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && example.source[at - 1] == '\r') << "a line ending without CR at byte " << at;
    }
    EXPECT_TRUE(mcs51::ReadIntelHex(example.hex).ok);
  }
}

// ---- Example 1: LED1 counts the seconds.

TEST(Example1, Led1CountsZeroToNineOncePerSecond) {
  Board board(Find("ex1_count.c"));
  board.Run(12.5);

  const std::vector<PortWrite> selects = board.Writes(2);
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_EQ(selects[0].latch, 0xBF);

  const std::vector<PortWrite> codes = board.Writes(0);
  ASSERT_EQ(codes.size(), 13u);  // 0 at the start, then one a second
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(codes[i].latch, kDigitCodes[i % 10]) << "step " << i;
    if (i == 0) continue;
    EXPECT_NEAR(board.Seconds(codes[i].cycle - codes[i - 1].cycle), 1.0, 0.001) << "step " << i;
  }
}

// ---- Example 2: "1234" scanned, slower with key 1, faster with key 2.

struct ScanStep {
  const char* name;
  int key;           // the key pressed, -1 for none
  int presses;
  double digit_ms;   // how long each digit is then lit
};

// One board taken through the steps in order, each step starting where the
// one before it left the scan.
constexpr std::array<ScanStep, 8> kScanSteps = {{
    {"at the start", -1, 0, 2},
    {"key 1 doubles", kKey1, 1, 4},
    {"key 2 halves", kKey2, 1, 2},
    {"key 2 down to 1 ms", kKey2, 1, 1},
    {"key 2 stops at 1 ms", kKey2, 1, 1},
    {"key 1 up to 256 ms", kKey1, 8, 256},
    {"key 1 stops at 256 ms", kKey1, 1, 256},
    {"key 2 from the slowest", kKey2, 1, 128},
}};

TEST(Example2, ScansEachDigitWithItsCodeForItsShare) {
  Board board(Find("ex2_scan.c"));
  board.Run(0.1);
  for (const ScanStep& step : kScanSteps) {
    SCOPED_TRACE(step.name);
    for (int i = 0; i < step.presses; ++i) board.Press(step.key, 0.05, 0.05);
    // Let the digit lit at the change run its time out, then watch four
    // whole rounds (or 200 ms), from one LED1 turn to another.
    const double period = step.digit_ms / 1000;
    board.Run(2 * period);
    const int rounds = std::max(4, static_cast<int>(std::ceil(0.2 / (4 * period))));
    const Cycle settled = board.now();
    board.Run(4 * period * (rounds + 2));

    std::vector<PortWrite> selects;
    for (const PortWrite& write : board.Writes(2, settled)) {
      if (write.latch != 0xFF) selects.push_back(write);
    }
    const auto first = std::find_if(selects.begin(), selects.end(), [](const PortWrite& w) { return w.latch == 0xBF; });
    ASSERT_GE(selects.end() - first, 4 * rounds + 1);
    for (int i = 0; i <= 4 * rounds; ++i) ASSERT_EQ(first[i].latch, kDigitSelects[i % 4]) << "turn " << i;
    const Cycle from = first->cycle, to = first[4 * rounds].cycle;
    // The 1 ms tick runs some 2 % long: the reload loses the cycles the
    // timer counted while the interrupt was being entered.
    EXPECT_NEAR(board.Seconds(to - from) / (4 * rounds) * 1000, step.digit_ms, step.digit_ms * 0.025);

    const LitTimes lit = Lit(board.writes(), from, to);
    for (int digit = 0; digit < 4; ++digit) {
      ASSERT_EQ(lit[digit].size(), 1u) << "LED" << digit + 1 << " lit with more than one code";
      EXPECT_EQ(lit[digit].begin()->first, kDigitCodes[digit + 1]) << "LED" << digit + 1;
      EXPECT_NEAR(static_cast<double>(lit[digit].begin()->second) / static_cast<double>(to - from), 0.25, 0.01)
          << "LED" << digit + 1;
    }
  }
}

// ---- Example 3: the running light on P1.

TEST(Example3, OneLedStepsAlongP1Every184209Cycles) {
  Board board(Find("ex3_flow.asm"));
  board.Run(2.1);
  const std::vector<PortWrite> leds = board.Writes(1);
  ASSERT_EQ(leds.size(), 11u);
  for (std::size_t i = 0; i < leds.size(); ++i) {
    EXPECT_EQ(leds[i].latch, static_cast<std::uint8_t>(~(1u << (i % 8)))) << "step " << i;
    if (i == 0) continue;
    EXPECT_EQ(leds[i].cycle - leds[i - 1].cycle, 184209u) << "step " << i;
  }
}

// ---- Example 4: key 1 counted on INT0, shown in decimal.

struct KeyCount {
  const char* name;
  int presses;
  double held;  // seconds each press is held
  const char* shows;
};

void PrintTo(const KeyCount& row, std::ostream* out) { *out << row.name; }

class Example4 : public testing::TestWithParam<KeyCount> {};

TEST_P(Example4, ShowsThePressesCounted) {
  const KeyCount& row = GetParam();
  Board board(Find("ex4_keycount.c"));
  board.Run(0.05);
  for (int i = 0; i < row.presses; ++i) board.Press(kKey1, row.held, 0.03);
  board.Run(0.02);
  const Cycle end = board.now();
  EXPECT_EQ(Shows(Lit(board.writes(), end - board.CyclesIn(0.016), end)), row.shows);
}

INSTANTIATE_TEST_SUITE_P(Presses, Example4, testing::Values(
    KeyCount{"none", 0, 0.03, "   0"},
    KeyCount{"one", 1, 0.03, "   1"},
    KeyCount{"one_held_a_second", 1, 1.0, "   1"},
    KeyCount{"nine", 9, 0.03, "   9"},
    KeyCount{"ten", 10, 0.03, "  10"},
    KeyCount{"a_hundred_and_seven", 107, 0.03, " 107"},
    KeyCount{"a_thousand_and_twenty", 1020, 0.025, "1020"}),
    [](const testing::TestParamInfo<KeyCount>& info) { return std::string(info.param.name); });

// ---- Examples 5 and 6: one program, two crystals.

TEST(Example5, TerminalAt9600ReceivesHelloEachSecond) {
  Board board(Find("ex5_hello.c"));
  board.Run(3.5);
  EXPECT_EQ(board.ReceivedText(), "Hello\r\nHello\r\nHello\r\nHello\r\n");
  EXPECT_EQ(board.framing_errors(), 0u);
}

TEST(Example6, TerminalAt9600ReceivesGarbageFromA12MHzCrystal) {
  const board51::Example& example = Find("ex6_hello_12mhz.c");
  EXPECT_EQ(example.hex, Find("ex5_hello.c").hex);  // the same program
  Board board(example);
  board.Run(3.5);
  const std::string text = board.ReceivedText();
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find("Hello"), std::string::npos) << text;
  EXPECT_EQ(text.find("ello"), std::string::npos) << text;
}

}  // namespace
