#pragma once
// The logic view's record: the last seconds of the 32 port pins as levels
// over time, what can be measured on a pin between two cursors, the bytes
// on the serial lines, the learner's usual mistakes the waveforms show, and
// a line per pin for a screen reader. Pure logic: time is counted in the
// board's machine cycles (12 clocks of the crystal each); the window draws
// and reads out what this gives it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "board51/machine.h"
#include "radixcore/bytetext.h"

namespace board51 {

// Pins are numbered port by port: P0.0 is 0, P0.7 is 7, P3.7 is 31.
inline constexpr int kTracePorts = 4;
inline constexpr int kTracePins = kTracePorts * 8;
constexpr int PinOf(int port, int bit) { return port * 8 + bit; }
inline constexpr int kRxdPin = PinOf(3, 0);
inline constexpr int kTxdPin = PinOf(3, 1);
inline constexpr int kFirstKeyPin = PinOf(3, 2);  // K1; K2-K4 on the pins after it
// "P1.0" for pin 8.
ByteText PinName(int pin);

// A stretch of the board's time in machine cycles: from `begin` up to, not
// including, `end`.
struct CycleSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool empty() const { return end <= begin; }
  std::uint64_t length() const { return empty() ? 0 : end - begin; }
  bool operator==(const CycleSpan&) const = default;
};

// A pin changing: from `cycle` on it is at `level`.
struct PinEdge {
  std::uint64_t cycle = 0;
  bool level = false;
  bool operator==(const PinEdge&) const = default;
};

// A piece of a pin's waveform as the view draws it at its zoom.
struct WavePiece {
  enum class Kind {
    kLevel,  // steady at `level` all through
    kBusy,   // one pixel in which the pin changed `edges` times (2 or more)
    kLost,   // the pin changed faster than the trace holds: its edges here are gone
  };
  Kind kind = Kind::kLevel;
  CycleSpan span;
  bool level = false;       // kLevel: the level; kBusy: the level it ends at
  std::uint64_t edges = 0;  // kBusy
  bool operator==(const WavePiece&) const = default;
};

// How much the trace keeps. Every pin's changes are kept for the last
// kTraceSeconds of the board's time, but at most kTraceEdgesPerPin of them
// per pin: 8 bytes each, so never more than 8 MiB for all 32 pins, and a
// snapshot of the board copies only what the busy pins hold. That holds the
// whole five seconds of anything up to 3.2 kHz on a pin: a display scanned
// every few milliseconds, LEDs, keys, a serial line at 9600 baud sending
// text (about 5 edges a byte; nothing but 0x55 fills it in 3.4 s). A pin
// changing faster keeps its latest kTraceEdgesPerPin edges exactly; the
// stretch before them is reported lost (lost(), kLost pieces, no level)
// rather than drawn with edges that are not there.
inline constexpr double kTraceSeconds = 5;
inline constexpr std::size_t kTraceEdgesPerPin = std::size_t{1} << 15;

// The ports at power-on: every latch 1, every pin high.
inline constexpr std::array<std::uint8_t, kTracePorts> kPowerOnPins = {0xFF, 0xFF, 0xFF, 0xFF};

// The recorder. A value: the board copies it with the rest of its state for
// going back in time. Cycles given to it never go back; one earlier than the
// latest is taken as the latest.
class LogicTrace {
 public:
  explicit LogicTrace(double crystal_hz = kDefaultCrystalHz, std::uint64_t cycle = 0,
                      const std::array<std::uint8_t, kTracePorts>& pins = kPowerOnPins);

  // Forgets everything and starts at `cycle` with the pins as given: a new
  // program, whose clock starts again, or a new crystal, at which the
  // cycles before would measure wrong.
  void Restart(std::uint64_t cycle, const std::array<std::uint8_t, kTracePorts>& pins, double crystal_hz);

  // The port's pins are `pins` from `cycle` on (a latch written, a key
  // pulling a pin low): an edge for every pin that changed.
  void SetPort(std::uint64_t cycle, int port, std::uint8_t pins);
  // One pin is at `level` from `cycle` on (TXD shifting, RXD driven).
  void SetPin(std::uint64_t cycle, int pin, bool level);
  // The board's time has reached `cycle` with no change since.
  void Advance(std::uint64_t cycle);

  double crystal() const { return crystal_hz_; }
  double CyclesPerSecond() const { return crystal_hz_ / 12; }
  double Seconds(std::uint64_t cycles) const { return static_cast<double>(cycles) / CyclesPerSecond(); }
  std::uint64_t now() const { return now_; }

  // The stretch the trace covers, now included: the last kTraceSeconds of
  // cycles, or since the start if that is later.
  CycleSpan held() const;
  // The start of held() where the pin's edges were dropped for room; empty
  // when none were.
  CycleSpan lost(int pin) const;
  // held() after lost(pin): where the pin is known cycle by cycle.
  CycleSpan exact(int pin) const;

  // The pin's level at `cycle` (after any change at that cycle); none
  // outside held() up to now, or in its lost stretch.
  std::optional<bool> Level(int pin, std::uint64_t cycle) const;
  bool level(int pin) const { return pins_[static_cast<std::size_t>(pin)].level; }
  // The pin's changes in `span`, within exact(pin).
  std::vector<PinEdge> Edges(int pin, CycleSpan span) const;
  // The pin's waveform over `span` (within held(), up to now) for a view
  // whose pixels are `cycles_per_pixel` cycles wide, counted from
  // span.begin: the pieces in order, each pixel with two or more changes
  // summed up as one kBusy piece, at most about two pieces per pixel.
  std::vector<WavePiece> Wave(int pin, CycleSpan span, std::uint64_t cycles_per_pixel) const;

  // Edges stored for all pins: the memory the trace holds, 8 bytes each.
  std::size_t stored_edges() const;

 private:
  struct Pin {
    bool level = true;                // now
    bool first_level = true;          // before edges.front()
    std::deque<std::uint64_t> edges;  // the cycles it changed at, each a toggle
    std::uint64_t lost_until = 0;     // the latest edge dropped for room
  };
  void Toggle(Pin& pin, std::uint64_t cycle);
  std::uint64_t Begin() const;

  double crystal_hz_ = kDefaultCrystalHz;
  std::uint64_t start_ = 0;
  std::uint64_t now_ = 0;
  std::uint64_t kept_ = 0;  // kTraceSeconds in cycles
  std::array<Pin, kTracePins> pins_{};
};

// ---------------------------------------------------------------- measuring

// A pin between two cursors. Frequency, duty cycle and the high and low
// times come from whole periods only (rising edge to rising edge, or
// falling to falling when there are not two rising ones), so a cursor in
// the middle of a pulse does not skew them.
struct PinMeasurement {
  CycleSpan span;          // between the cursors, the earlier first
  double seconds = 0;      // its length at the crystal
  CycleSpan measured;      // the part of it where the pin is known
  int periods = 0;         // whole periods in it
  std::optional<double> period_seconds;  // each, on average
  std::optional<double> frequency;       // hertz
  std::optional<double> duty;            // the share of a period high, 0 to 1
  std::optional<double> high_seconds;    // high in a period, on average
  std::optional<double> low_seconds;
};
PinMeasurement Measure(const LogicTrace& trace, int pin, std::uint64_t cursor_a, std::uint64_t cursor_b);

// Three significant digits in the unit that fits: "480 μs", "1.25 ms",
// "2.00 s"; "1.00 kHz", "50.0 Hz"; a duty cycle as "50 %" or "33.3 %".
ByteText DurationText(double seconds);
ByteText FrequencyText(double hertz);
ByteText DutyText(double duty);
// What the cursors' box shows: "间隔 1.00 ms，频率 1.00 kHz，占空比 50 %，
// 高 500 μs，低 500 μs"; without a whole period, the interval alone.
ByteText MeasurementText(const PinMeasurement& measurement);

// ---------------------------------------------------------------- serial

// A byte on a serial line in mode 1's frame: a low start bit, 8 data bits
// least significant first, a high stop bit.
struct SerialByte {
  CycleSpan span;                // the start bit's falling edge to the end of the stop bit
  std::uint8_t value = 0;
  bool framing_error = false;    // the stop bit read low
  bool operator==(const SerialByte&) const = default;
};

struct SerialLine {
  std::vector<SerialByte> bytes;
  std::optional<double> bit_cycles;  // measured from the edges
  std::optional<double> baud;        // the same as bits a second
};

// The bytes on `pin` whose start bits fall in `span`. The bit time is
// measured from the line's edges: the shortest gap between two edges that
// comes more than once (a lone glitch does not set the rate) gives a first
// guess; each frame's last edge, a whole number of bits after its start
// edge, refines it, summed over all frames, so that a cycle's rounding
// counts less the more bytes there are. The bytes are then read with that
// bit time, each bit at its middle; with no edges to measure by, at
// `configured_baud`. A line whose bytes all have no lone bit (only 0x00,
// 0xF0…) cannot be measured this way and reads as a slower rate.
SerialLine DecodeSerial(const LogicTrace& trace, int pin, CycleSpan span, double configured_baud);

// How far the measured rate is off the configured one, in percent of it:
// (measured - configured) / configured * 100.
double BaudErrorPercent(double measured, double configured);
// "实测 9600 波特，设定 9600，误差 0.00 %"; without a measured rate,
// "测不出波特率，设定 9600".
ByteText BaudText(const SerialLine& line, double configured_baud);

// ---------------------------------------------------------------- explanations

// What a learner's program gets wrong that the waveforms show, each with
// the stretch of the trace to look at and the words for it.
struct LogicExplanation {
  enum class Kind {
    kGhosting,       // digit select changed while the segments were lit
    kDigitTooBrief,  // a digit lit for under kMinDigitSeconds each scan
    kScanTooSlow,    // one digit lit again only after more than kMaxScanSeconds
    kBaudOff,        // TXD more than kMaxBaudErrorPercent off the board's rate
    kKeyBounce,      // a key's pin changing several times within kBounceSeconds
  };
  Kind kind = Kind::kGhosting;
  CycleSpan span;
  ByteText text;
};

// A digit lit for less than 100 μs each scan is dim and uneven: on a real
// board the driving transistor and the display take some microseconds of
// that to switch on and off, and whatever else the loop does between scans
// (with one digit left on) outweighs it, so the digits differ in
// brightness. A millisecond per digit, the textbooks' delay, is plenty.
inline constexpr double kMinDigitSeconds = 100e-6;
// A digit lit again only after 20 ms is refreshed fewer than 50 times a
// second, where the eye starts to see it flicker.
inline constexpr double kMaxScanSeconds = 20e-3;
// The receiver samples each bit at its middle timed from the start edge:
// by the stop bit, 9.5 bits on, the two ends' rate errors together must
// stay under half a bit, about 5 %; keeping each end within 2 % leaves room
// for the other's.
inline constexpr double kMaxBaudErrorPercent = 2;
// A key's contacts bounce for up to about 10 ms; three changes or more
// within that (one is a press) are bounces, not a hand.
inline constexpr double kBounceSeconds = 10e-3;
inline constexpr int kBounceEdges = 3;

// Each detector looks at what the trace holds exactly of the pins it needs.
// Ghosting: where P2 switches from one powered digit to another while P0
// lights segments, and P0 changes just after (the old digit's segments
// flash on the new one) or changed just before (the new segments flash on
// the old digit); "just" meaning a shorter time than the digit then shows
// what it should. The span is the first flash.
std::optional<LogicExplanation> FindGhosting(const LogicTrace& trace, Wiring wiring);
// While two digits or more take turns: the digit whose typical (median)
// time lit is shortest, if under kMinDigitSeconds, with one of its times.
std::optional<LogicExplanation> FindDigitTooBrief(const LogicTrace& trace, Wiring wiring);
// While two digits or more take turns: the digit whose typical time from
// one lighting to the next is longest, if over kMaxScanSeconds, with one
// such scan.
std::optional<LogicExplanation> FindScanTooSlow(const LogicTrace& trace, Wiring wiring);
// TXD's measured rate against the board's; RXD is the board's terminal
// sending at its own rate and cannot be off. The span covers the bytes.
std::optional<LogicExplanation> FindBaudOff(const LogicTrace& trace, double configured_baud);
// Every key whose pin shows a burst of kBounceEdges changes or more within
// kBounceSeconds; the span is its first burst.
std::vector<LogicExplanation> FindKeyBounce(const LogicTrace& trace);
// All of them, in the order above.
std::vector<LogicExplanation> Explain(const LogicTrace& trace, Wiring wiring, double configured_baud);

// ---------------------------------------------------------------- reading out

// The line a screen reader reads for a selected pin: its level now, and the
// frequency and duty cycle over what the trace holds of it while it is
// still toggling (its last change within two periods of now): "P1.0：高电平，
// 频率 1.00 kHz，占空比 50 %"; a pin not toggling: "P1.0：低电平，不在翻转".
ByteText PinReading(const LogicTrace& trace, int pin);

}  // namespace board51
