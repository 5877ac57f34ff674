// The logic view's record on signals made by hand with known timing: square
// waves measured between cursors, a pin too fast for the trace, serial bytes
// at right and wrong rates, the learner's mistakes the waveforms show, and
// what a screen reader reads for a pin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "board51/logic_trace.h"
#include "seg7demo/decoding.h"

namespace board51 {
namespace {

constexpr double k12MHz = 12e6;          // a machine cycle is 1 μs
constexpr double k11MHz = 11059200;      // 921600 machine cycles a second
constexpr int kP10 = PinOf(1, 0);

ByteText Gbk(const char* text) { return operator""_gbk(text, std::strlen(text)); }

// A square wave on `pin`: rising at `start` and every `period` cycles after,
// high for `high` of each; `periods` whole periods, ending on a rising edge.
std::uint64_t Square(LogicTrace& trace, int pin, std::uint64_t start, std::uint64_t period, std::uint64_t high,
                     int periods) {
  for (int each = 0; each < periods; ++each) {
    trace.SetPin(start + each * period, pin, true);
    trace.SetPin(start + each * period + high, pin, false);
  }
  const std::uint64_t end = start + periods * period;
  trace.SetPin(end, pin, true);
  return end;
}

// ---------------------------------------------------------------- measuring

struct SquareCase {
  const char* name;
  double crystal;
  std::uint64_t period, high;  // cycles
  double frequency, duty;
  const char* text;            // what the cursors' box shows
};

TEST(LogicMeasure, SquareWavesMeasureExactlyFromWholePeriods) {
  const SquareCase cases[] = {
      {"1 kHz, half high, 12 MHz", k12MHz, 1000, 500, 1000, 0.5,
       "间隔 10.0 ms，频率 1.00 kHz，占空比 50 %，高 500 μs，低 500 μs"},
      {"1.2 kHz, a quarter high, 11.0592 MHz", k11MHz, 768, 192, 1200, 0.25,
       "间隔 8.33 ms，频率 1.20 kHz，占空比 25 %，高 208 μs，低 625 μs"},
      {"100 Hz, a tenth high, 12 MHz", k12MHz, 10000, 1000, 100, 0.1,
       "间隔 100 ms，频率 100 Hz，占空比 10 %，高 1.00 ms，低 9.00 ms"},
      {"9600 Hz, one cycle high, 11.0592 MHz", k11MHz, 96, 1, 9600, 1.0 / 96,
       "间隔 1.04 ms，频率 9.60 kHz，占空比 1 %，高 1.09 μs，低 103 μs"},
      {"50 Hz, three quarters high, 11.0592 MHz", k11MHz, 18432, 13824, 50, 0.75,
       "间隔 200 ms，频率 50.0 Hz，占空比 75 %，高 15.0 ms，低 5.00 ms"},
  };
  for (const SquareCase& each : cases) {
    SCOPED_TRACE(each.name);
    LogicTrace trace(each.crystal);
    const std::uint64_t start = 1000;
    Square(trace, kP10, start, each.period, each.high, 12);
    // Cursors half a period into the wave: the partial periods at both ends
    // are left out, nine whole ones remain.
    const std::uint64_t a = start + each.period / 2;
    const std::uint64_t b = start + 10 * each.period + each.period / 2;
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      const PinMeasurement m = Measure(trace, kP10, from, to);
      EXPECT_EQ(m.span, (CycleSpan{a, b}));
      EXPECT_DOUBLE_EQ(m.seconds, static_cast<double>(b - a) / (each.crystal / 12));
      EXPECT_EQ(m.periods, 9);
      ASSERT_TRUE(m.frequency && m.duty && m.high_seconds && m.low_seconds);
      EXPECT_DOUBLE_EQ(*m.frequency, each.frequency);
      EXPECT_DOUBLE_EQ(*m.duty, each.duty);
      EXPECT_DOUBLE_EQ(*m.high_seconds, static_cast<double>(each.high) / (each.crystal / 12));
      EXPECT_DOUBLE_EQ(*m.low_seconds, static_cast<double>(each.period - each.high) / (each.crystal / 12));
      EXPECT_EQ(MeasurementText(m), Gbk(each.text));
    }
  }
}

TEST(LogicMeasure, WithoutTwoLikeEdgesThereIsNoPeriod) {
  LogicTrace trace(k12MHz);
  // High from power-on, low 300 μs from 100, high again, low from 1100.
  trace.SetPin(100, kP10, false);
  trace.SetPin(400, kP10, true);
  trace.SetPin(1100, kP10, false);
  trace.Advance(3000);
  // One pulse between the cursors: no period.
  const PinMeasurement pulse = Measure(trace, kP10, 50, 1050);
  EXPECT_EQ(pulse.periods, 0);
  EXPECT_FALSE(pulse.frequency);
  EXPECT_EQ(MeasurementText(pulse), "间隔 1.00 ms"_gbk);
  // Two falling edges but one rising between the cursors: measured falling
  // to falling.
  const PinMeasurement falls = Measure(trace, kP10, 50, 1200);
  EXPECT_EQ(falls.periods, 1);
  EXPECT_DOUBLE_EQ(*falls.frequency, 1000);
  EXPECT_DOUBLE_EQ(*falls.duty, 0.7);
}

TEST(LogicMeasure, TextsKeepThreeDigitsInTheUnitThatFits) {
  EXPECT_EQ(DurationText(0.5e-6), "0.50 μs"_gbk);
  EXPECT_EQ(DurationText(999.996e-6), "1.00 ms");
  EXPECT_EQ(DurationText(9.996e-3), "10.0 ms");
  EXPECT_EQ(DurationText(2.5), "2.50 s");
  EXPECT_EQ(FrequencyText(999999), "1.00 MHz");
  EXPECT_EQ(FrequencyText(0.5), "0.50 Hz");
  EXPECT_EQ(DutyText(1.0 / 3), "33.3 %");
  EXPECT_EQ(DutyText(1), "100 %");
}

// ---------------------------------------------------------------- the trace

TEST(LogicTrace, WaveDrawsEdgesExactlyAndSumsUpBusyPixels) {
  LogicTrace trace(k12MHz);
  trace.SetPin(100, kP10, false);
  trace.SetPin(300, kP10, true);
  for (const std::uint64_t cycle : {1010, 1020, 1030, 1040, 1050}) trace.SetPin(cycle, kP10, cycle % 20 != 10);
  // A pulse narrower than a pixel: drawn, not lost between its two edges.
  trace.SetPin(1500, kP10, true);
  trace.SetPin(1520, kP10, false);
  // Up and down within one cycle: nothing ever showed, nothing drawn.
  trace.SetPin(1700, kP10, true);
  trace.SetPin(1700, kP10, false);
  trace.Advance(1999);
  using K = WavePiece::Kind;
  const std::vector<WavePiece> zoomedOut = {
      {K::kLevel, {0, 100}, true, 0},
      {K::kLevel, {100, 300}, false, 0},
      {K::kLevel, {300, 1000}, true, 0},
      {K::kBusy, {1000, 1100}, false, 5},  // five changes in one 100-cycle pixel
      {K::kLevel, {1100, 1500}, false, 0},
      {K::kBusy, {1500, 1600}, false, 2},
      {K::kLevel, {1600, 2000}, false, 0},
  };
  EXPECT_EQ(trace.Wave(kP10, {0, 5000}, 100), zoomedOut);
  const std::vector<WavePiece> zoomedIn = {
      {K::kLevel, {300, 1010}, true, 0},   {K::kLevel, {1010, 1020}, false, 0}, {K::kLevel, {1020, 1030}, true, 0},
      {K::kLevel, {1030, 1040}, false, 0}, {K::kLevel, {1040, 1050}, true, 0},  {K::kLevel, {1050, 1100}, false, 0},
  };
  EXPECT_EQ(trace.Wave(kP10, {300, 1100}, 1), zoomedIn);
  EXPECT_EQ(trace.Level(kP10, 99), true);
  EXPECT_EQ(trace.Level(kP10, 100), false);
  EXPECT_EQ(trace.Level(kP10, 2000), std::nullopt);  // not yet
}

TEST(LogicTrace, APinTooFastForTheTraceKeepsItsLatestEdgesAndMarksTheRestLost) {
  LogicTrace trace(k12MHz);
  const int fast = kP10;
  const int slow = PinOf(1, 1);
  // Six seconds of toggling every cycle; the slow pin every 100 ms.
  const std::uint64_t end = 6'000'000;
  for (std::uint64_t cycle = 1; cycle <= end; ++cycle) {
    trace.SetPin(cycle, fast, (cycle & 1) == 0);
    if (cycle % 100'000 == 0) trace.SetPin(cycle, slow, (cycle / 100'000 & 1) == 0);
  }
  // Five seconds at 1 MHz, now included.
  EXPECT_EQ(trace.held(), (CycleSpan{end + 1 - 5'000'000, end + 1}));
  // The 6 million edges are not all there: the fast pin keeps its bound,
  // the slow one its 50 edges of the last five seconds.
  EXPECT_LE(trace.stored_edges(), kTraceEdgesPerPin + 51);

  // Its last kTraceEdgesPerPin edges are kept exactly; before the first of
  // them (the one dropped last is where the pin is known again) it is lost.
  const std::uint64_t known = end - kTraceEdgesPerPin;
  EXPECT_EQ(trace.lost(fast), (CycleSpan{trace.held().begin, known}));
  EXPECT_EQ(trace.Level(fast, known - 1), std::nullopt);
  EXPECT_EQ(trace.Level(fast, known), (known & 1) == 0);
  const std::vector<PinEdge> latest = {{end - 2, true}, {end - 1, false}, {end, true}};
  EXPECT_EQ(trace.Edges(fast, {end - 2, end + 1}), latest);
  EXPECT_TRUE(trace.Edges(fast, {trace.held().begin, known}).empty());

  // Drawn: the lost stretch as such, then every kept edge in busy pixels.
  const std::vector<WavePiece> wave = trace.Wave(fast, trace.held(), 1000);
  ASSERT_FALSE(wave.empty());
  EXPECT_EQ(wave.front().kind, WavePiece::Kind::kLost);
  EXPECT_EQ(wave.front().span, trace.lost(fast));
  std::uint64_t drawn = 0;
  for (const WavePiece& piece : wave) drawn += piece.edges;
  EXPECT_EQ(drawn, kTraceEdgesPerPin);

  // The slow pin lost nothing.
  EXPECT_TRUE(trace.lost(slow).empty());
  EXPECT_EQ(trace.Level(slow, trace.held().begin), true);
  EXPECT_EQ(Measure(trace, slow, trace.held().begin, end).frequency, 5.0);
}

// ---------------------------------------------------------------- serial

// Levels one bit each from `start` on `pin`, then the line left high.
std::uint64_t Bits(LogicTrace& trace, int pin, double start, double bit, const std::vector<bool>& levels) {
  for (std::size_t each = 0; each < levels.size(); ++each) {
    trace.SetPin(static_cast<std::uint64_t>(std::llround(start + static_cast<double>(each) * bit)), pin, levels[each]);
  }
  const auto end = static_cast<std::uint64_t>(std::llround(start + static_cast<double>(levels.size()) * bit));
  trace.SetPin(end, pin, true);
  return end;
}

std::vector<bool> Frame(std::uint8_t byte, bool stop = true) {
  std::vector<bool> levels = {false};
  for (int data = 0; data < 8; ++data) levels.push_back((byte >> data & 1) != 0);
  levels.push_back(stop);
  return levels;
}

// The bytes in 8N1 frames with two idle bits between; their start cycles.
std::vector<std::uint64_t> Send(LogicTrace& trace, int pin, double start, double bit, std::string_view bytes) {
  std::vector<std::uint64_t> starts;
  for (const char byte : bytes) {
    starts.push_back(static_cast<std::uint64_t>(std::llround(start)));
    Bits(trace, pin, start, bit, Frame(static_cast<std::uint8_t>(byte)));
    start += 12 * bit;
  }
  return starts;
}

struct SerialCase {
  const char* name;
  double crystal;
  double bit;         // cycles a bit as sent
  double configured;  // the board's baud
  std::string_view bytes;
  bool glitch;        // a 3-cycle low pulse on the line before the bytes
  double error;       // percent
  const char* text;   // nullptr: the rate's last digits not checked
  bool flagged;
};

TEST(LogicSerial, BytesDecodeWithTheRateMeasuredFromTheirEdges) {
  const SerialCase cases[] = {
      {"9600 from 11.0592 MHz", k11MHz, 96, 9600, "Hi 51!", false, 0, "实测 9600 波特，设定 9600，误差 0.00 %", false},
      {"a glitch before does not set the rate", k11MHz, 96, 9600, "Hi", true, 0,
       "实测 9600 波特，设定 9600，误差 0.00 %", false},
      // TH1 = 0xF3 at 12 MHz: 1e6 / 416 = 2403.8, the textbooks' 2400.
      {"2400 from 12 MHz", k12MHz, 416, 2400, "OK\r\n", false, 0.16025641, "实测 2404 波特，设定 2400，误差 +0.16 %",
       false},
      {"one byte 3 % fast", k11MHz, 921600 / (9600 * 1.03), 9600, "U", false, 3, nullptr, true},
      {"3 % slow", k11MHz, 921600 / (9600 * 0.97), 9600, "Hi 51!", false, -3, nullptr, true},
  };
  for (const SerialCase& each : cases) {
    for (const int pin : {kTxdPin, kRxdPin}) {
      SCOPED_TRACE(testing::Message() << each.name << " on " << PinName(pin));
      LogicTrace trace(each.crystal);
      if (each.glitch) {
        trace.SetPin(2000, pin, false);
        trace.SetPin(2003, pin, true);
      }
      const std::vector<std::uint64_t> starts = Send(trace, pin, 5000, each.bit, each.bytes);
      trace.Advance(trace.now() + 1000);

      const SerialLine line = DecodeSerial(trace, pin, trace.held(), each.configured);
      ASSERT_EQ(line.bytes.size(), each.bytes.size());
      for (std::size_t at = 0; at < starts.size(); ++at) {
        EXPECT_EQ(line.bytes[at].value, static_cast<std::uint8_t>(each.bytes[at])) << at;
        EXPECT_EQ(line.bytes[at].span.begin, starts[at]) << at;
        EXPECT_NEAR(static_cast<double>(line.bytes[at].span.length()), 10 * each.bit, 1) << at;
        EXPECT_FALSE(line.bytes[at].framing_error) << at;
      }
      ASSERT_TRUE(line.baud && line.bit_cycles);
      EXPECT_NEAR(*line.bit_cycles, each.bit, each.bit * 0.001);
      EXPECT_NEAR(BaudErrorPercent(*line.baud, each.configured), each.error, 0.05);
      if (each.text) {
        EXPECT_EQ(BaudText(line, each.configured), Gbk(each.text));
      }

      // Only TXD is the program's to get wrong.
      const std::optional<LogicExplanation> off = FindBaudOff(trace, each.configured);
      EXPECT_EQ(off.has_value(), each.flagged && pin == kTxdPin);
      if (off) {
        EXPECT_EQ(off->span, (CycleSpan{starts.front(), line.bytes.back().span.end}));
      }
    }
  }
}

TEST(LogicSerial, AStopBitReadLowIsAFramingErrorAndTheNextByteStillReads) {
  LogicTrace trace(k11MHz);
  const std::uint64_t a = 5000;
  Bits(trace, kTxdPin, a, 96, Frame('A'));
  // 0x0F with the line still low where the stop bit should be, for two bits.
  const std::uint64_t bad = a + 12 * 96;
  std::vector<bool> levels = Frame(0x0F, false);
  levels.push_back(false);
  Bits(trace, kTxdPin, static_cast<double>(bad), 96, levels);
  const std::uint64_t b = bad + 14 * 96;
  Bits(trace, kTxdPin, static_cast<double>(b), 96, Frame('B'));
  trace.Advance(b + 2000);

  const SerialLine line = DecodeSerial(trace, kTxdPin, trace.held(), 9600);
  const std::vector<SerialByte> expected = {
      {{a, a + 960}, 'A', false},
      {{bad, bad + 960}, 0x0F, true},
      {{b, b + 960}, 'B', false},
  };
  EXPECT_EQ(line.bytes, expected);
  EXPECT_EQ(line.baud, 9600.0);
  // Only the bytes whose start bits are in the span asked for.
  const SerialLine last = DecodeSerial(trace, kTxdPin, {b, trace.now() + 1}, 9600);
  EXPECT_EQ(last.bytes, std::vector<SerialByte>{expected.back()});
}

TEST(LogicSerial, AnUnmeasurableLineSaysSo) {
  LogicTrace trace(k11MHz);
  trace.Advance(100000);
  const SerialLine line = DecodeSerial(trace, kTxdPin, trace.held(), 9600);
  EXPECT_TRUE(line.bytes.empty());
  EXPECT_FALSE(line.baud);
  EXPECT_EQ(BaudText(line, 9600), "测不出波特率，设定 9600"_gbk);
}

// ---------------------------------------------------------------- explanations

constexpr std::uint8_t kCodes[kDigits] = {0xF9, 0xA4, 0xB0, 0x99};

std::uint8_t Select(Wiring wiring, int digit) {
  const int bit = wiring == Wiring::kDemoBoard ? seg7demo::kSelectBit[static_cast<std::size_t>(digit)] : digit;
  return static_cast<std::uint8_t>(0xFF & ~(1 << bit));
}

// How a scan loop moves from one digit to the next, 2 μs a write.
enum class Order {
  kBlankFirst,     // P0 = 0xFF; P2 = digit; P0 = code
  kSelectFirst,    // P2 = digit; P0 = code
  kSegmentsFirst,  // P0 = code; P2 = digit
};

// `scans` scans of the four digits, each lit `lit` cycles, with `pause`
// cycles blanked after each scan. Returns the cycle it ends at.
std::uint64_t Scan(LogicTrace& trace, Wiring wiring, std::uint64_t at, Order order, std::uint64_t lit, int scans,
                   std::uint64_t pause = 0) {
  for (int scan = 0; scan < scans; ++scan) {
    for (int digit = 0; digit < kDigits; ++digit) {
      switch (order) {
        case Order::kBlankFirst:
          trace.SetPort(at, 0, 0xFF);
          trace.SetPort(at + 2, 2, Select(wiring, digit));
          trace.SetPort(at + 4, 0, kCodes[digit]);
          at += 4 + lit;
          break;
        case Order::kSelectFirst:
          trace.SetPort(at, 2, Select(wiring, digit));
          trace.SetPort(at + 2, 0, kCodes[digit]);
          at += 2 + lit;
          break;
        case Order::kSegmentsFirst:
          trace.SetPort(at, 0, kCodes[digit]);
          trace.SetPort(at + 2, 2, Select(wiring, digit));
          at += 2 + lit;
          break;
      }
    }
    if (pause > 0) {
      trace.SetPort(at, 0, 0xFF);
      at += pause;
    }
  }
  trace.Advance(at);
  return at;
}

struct ExplainCase {
  const char* name;
  Wiring wiring;
  std::function<void(LogicTrace&)> signal;
  std::optional<LogicExplanation::Kind> kind;  // none: a clean board
  CycleSpan span;
  const char* text;
};

constexpr double kConfiguredBaud = 2400;  // the board's, at 12 MHz

TEST(LogicExplain, EachMistakeIsFoundWhereItShowsAndNotOnACleanBoard) {
  using K = LogicExplanation::Kind;
  const Wiring demo = Wiring::kDemoBoard;
  const ExplainCase cases[] = {
      {"a clean board: blanked scan, a key held still, serial at 2404 baud", demo,
       [](LogicTrace& trace) {
         std::uint64_t at = Scan(trace, Wiring::kDemoBoard, 1000, Order::kBlankFirst, 1000, 20);
         trace.SetPin(at + 1000, kFirstKeyPin, false);
         trace.SetPin(at + 150'000, kFirstKeyPin, true);
         Send(trace, kTxdPin, static_cast<double>(at + 200'000), 416, "Hello");
         trace.Advance(at + 300'000);
       },
       std::nullopt, {}, nullptr},
      {"one digit counting, nothing scanned", demo,
       [](LogicTrace& trace) {
         trace.SetPort(1000, 2, Select(Wiring::kDemoBoard, 0));
         for (int count = 0; count < 10; ++count) trace.SetPort(2000 + count * 100'000, 0, kCodes[count % 4]);
         trace.Advance(1'100'000);
       },
       std::nullopt, {}, nullptr},
      {"a blinking display: scans, a blank 300 ms, scans", demo,
       [](LogicTrace& trace) {
         const std::uint64_t at = Scan(trace, Wiring::kDemoBoard, 1000, Order::kBlankFirst, 1000, 10);
         trace.SetPort(at, 0, 0xFF);
         Scan(trace, Wiring::kDemoBoard, at + 300'000, Order::kBlankFirst, 1000, 10);
       },
       std::nullopt, {}, nullptr},
      {"digit select changed before the segments", demo,
       [](LogicTrace& trace) { Scan(trace, Wiring::kDemoBoard, 1000, Order::kSelectFirst, 1000, 20); },
       K::kGhosting, {2002, 2004},
       "数码管重影：换位选（P2）时段码（P0）还是上一位的，上一位的笔画会在新的一位上闪一下。这段记录里有 79 处。"
       "换位前先送 P0 = 0xFF 消隐，换好位选再送新的段码。"},
      {"segments changed before the digit select", demo,
       [](LogicTrace& trace) { Scan(trace, Wiring::kDemoBoard, 1000, Order::kSegmentsFirst, 1000, 20); },
       K::kGhosting, {2002, 2004},
       "数码管重影：先换了段码（P0）才换位选（P2），新的笔画会在上一位上闪一下。这段记录里有 79 处。"
       "换位前先送 P0 = 0xFF 消隐，换好位选再送新的段码。"},
      {"ghosting on the textbooks' wiring", Wiring::kInOrder,
       [](LogicTrace& trace) { Scan(trace, Wiring::kInOrder, 1000, Order::kSelectFirst, 1000, 20); },
       K::kGhosting, {2002, 2004},
       "数码管重影：换位选（P2）时段码（P0）还是上一位的，上一位的笔画会在新的一位上闪一下。这段记录里有 79 处。"
       "换位前先送 P0 = 0xFF 消隐，换好位选再送新的段码。"},
      {"20 μs a digit, then 1 ms of other work", demo,
       [](LogicTrace& trace) { Scan(trace, Wiring::kDemoBoard, 1000, Order::kBlankFirst, 20, 50, 1000); },
       K::kDigitTooBrief, {}, "第 1 位数码管每次只亮约 20.0 μs（不到 100 μs）：亮的时间太短，这一位会发暗，各位亮度也不匀。"
       "每位点亮后延时约 1 ms 再换下一位。"},
      {"8 ms a digit: 32 ms a scan", demo,
       [](LogicTrace& trace) { Scan(trace, Wiring::kDemoBoard, 1000, Order::kBlankFirst, 8000, 5); },
       K::kScanTooSlow, {}, "数码管扫描太慢：扫完 4 位要 32.0 ms（超过 20 ms），每位一秒刷新不到 50 次，看上去会闪烁。"
       "把每位的延时缩短到 1～2 ms。"},
      {"TXD at 2500 baud on a board set to 2400", demo,
       [](LogicTrace& trace) {
         Send(trace, kTxdPin, 1000, 400, "Hello");
         trace.Advance(100'000);
       },
       K::kBaudOff, {1000, 1000 + 4 * 12 * 400 + 10 * 400},
       "串口波特率不对：TXD 上实测 2500 波特，设定 2400，误差 +4.17 %，超过 ±2 %，对方会收到错字。"
       "检查 TH1 的初值、SMOD 位和晶振频率。"},
      {"K3 bouncing as it is pressed", demo,
       [](LogicTrace& trace) {
         const int k3 = kFirstKeyPin + 2;
         for (const PinEdge edge : {PinEdge{1000, false}, PinEdge{1300, true}, PinEdge{1700, false},
                                    PinEdge{2000, true}, PinEdge{2600, false}}) {
           trace.SetPin(edge.cycle, k3, edge.level);
         }
         trace.SetPin(200'000, k3, true);
         trace.Advance(300'000);
       },
       K::kKeyBounce, {1000, 2601},
       "按键 K3（P3.4）在 1.60 ms 内变了 5 次，这是按键抖动。程序不消抖，按一次会被当成好几次；"
       "读到低电平后延时约 10 ms 再读一次，仍是低电平才算按下。"},
  };
  for (const ExplainCase& each : cases) {
    SCOPED_TRACE(each.name);
    LogicTrace trace(k12MHz);
    each.signal(trace);
    const std::vector<LogicExplanation> found = Explain(trace, each.wiring, kConfiguredBaud);
    if (!each.kind) {
      for (const LogicExplanation& explanation : found) ADD_FAILURE() << "found kind " << static_cast<int>(explanation.kind);
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, *each.kind);
    EXPECT_EQ(found[0].text, Gbk(each.text));
    if (!each.span.empty()) {
      EXPECT_EQ(found[0].span, each.span);
    }
  }
}

TEST(LogicExplain, DisplaySpansPointAtOneDigitTimeAndOneScan) {
  LogicTrace brief(k12MHz);
  Scan(brief, Wiring::kDemoBoard, 1000, Order::kBlankFirst, 20, 50, 1000);
  const std::optional<LogicExplanation> dim = FindDigitTooBrief(brief, Wiring::kDemoBoard);
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim->span.length(), 20u);
  EXPECT_EQ(brief.Level(PinOf(0, 0), dim->span.begin), (kCodes[0] & 1) != 0);  // digit 1's code on P0

  LogicTrace slow(k12MHz);
  Scan(slow, Wiring::kDemoBoard, 1000, Order::kBlankFirst, 8000, 5);
  const std::optional<LogicExplanation> flicker = FindScanTooSlow(slow, Wiring::kDemoBoard);
  ASSERT_TRUE(flicker);
  EXPECT_EQ(flicker->span.length(), 4 * 8004u);
}

// ---------------------------------------------------------------- reading out

struct ReadingCase {
  const char* name;
  double crystal;
  int pin;
  std::function<void(LogicTrace&)> signal;
  const char* text;
};

TEST(LogicReading, EachPinReadsItsLevelFrequencyAndDuty) {
  static constexpr int p31 = PinOf(3, 1);
  const ReadingCase cases[] = {
      {"1 kHz square", k12MHz, kP10, [](LogicTrace& trace) { Square(trace, kP10, 1000, 1000, 500, 50); },
       "P1.0：高电平，频率 1.00 kHz，占空比 50 %"},
      {"1.2 kHz, a quarter high, caught low", k11MHz, p31,
       [](LogicTrace& trace) {
         const std::uint64_t end = Square(trace, p31, 1000, 768, 192, 50);
         trace.SetPin(end + 192, p31, false);
         trace.Advance(end + 300);
       },
       "P3.1：低电平，频率 1.20 kHz，占空比 25 %"},
      {"a wave that stopped a second ago", k12MHz, kP10,
       [](LogicTrace& trace) {
         const std::uint64_t end = Square(trace, kP10, 1000, 1000, 500, 50);
         trace.SetPin(end + 500, kP10, false);
         trace.Advance(end + 1'000'000);
       },
       "P1.0：低电平，不在翻转"},
      {"a pin never changed", k12MHz, PinOf(0, 0), [](LogicTrace& trace) { trace.Advance(5000); },
       "P0.0：高电平，不在翻转"},
  };
  for (const ReadingCase& each : cases) {
    SCOPED_TRACE(each.name);
    LogicTrace trace(each.crystal);
    each.signal(trace);
    EXPECT_EQ(PinReading(trace, each.pin), Gbk(each.text));
  }
}

}  // namespace
}  // namespace board51
