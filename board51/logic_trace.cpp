#include "board51/logic_trace.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include "board51/format.h"

namespace board51 {
namespace {

std::size_t Index(int pin) { return static_cast<std::size_t>(pin); }

double Cycles(double seconds, const LogicTrace& trace) { return seconds * trace.CyclesPerSecond(); }

// Three significant digits of `value`, given in units[0], stepping up by
// thousands while it has four digits before the point.
ByteText Scaled(double value, const ByteText* units, int unit_count) {
  int unit = 0;
  for (;;) {
    int decimals = 2;
    double rounded = std::round(value * 100) / 100;
    if (std::abs(rounded) >= 10) {
      decimals = 1;
      rounded = std::round(value * 10) / 10;
    }
    if (std::abs(rounded) >= 100) {
      decimals = 0;
      rounded = std::round(value);
    }
    if (std::abs(rounded) >= 1000 && unit + 1 < unit_count) {
      value /= 1000;
      ++unit;
      continue;
    }
    return Format("%.*f ", decimals, rounded) + units[unit];
  }
}

// --------------------------------------------------------------- a line read back

// One pin over a stretch it is known in, to read at any moment: a serial
// line sampled between its edges.
struct Line {
  CycleSpan span;
  bool initial = true;  // at span.begin
  std::vector<PinEdge> edges;

  static Line Of(const LogicTrace& trace, int pin, CycleSpan within) {
    Line line;
    const CycleSpan exact = trace.exact(pin);
    line.span = {std::max(within.begin, exact.begin), exact.end};
    if (line.span.empty()) return line;
    line.initial = trace.Level(pin, line.span.begin).value_or(true);
    line.edges = trace.Edges(pin, line.span);
    return line;
  }
  // After every change at or before `at`.
  bool At(double at) const {
    const auto after = std::upper_bound(edges.begin(), edges.end(), at, [](double moment, const PinEdge& edge) {
      return moment < static_cast<double>(edge.cycle);
    });
    return after == edges.begin() ? initial : std::prev(after)->level;
  }
};

// --------------------------------------------------------------- the display

// Segments are lit at 0 on both wirings; every P0 bit drives one.
constexpr std::uint8_t kBlank = 0xFF;

// The display's ports as pieces of time in which neither the segments nor
// the digits powered change.
struct DisplayPiece {
  CycleSpan span;
  std::uint8_t p0 = kBlank;
  std::uint8_t digits = 0;
};

struct Display {
  CycleSpan span;  // where all of P0 and P2 are known
  std::vector<DisplayPiece> pieces;
};

Display DisplayOf(const LogicTrace& trace, Wiring wiring) {
  Display display;
  const int ports[] = {0, 2};
  display.span = trace.held();
  for (const int port : ports) {
    for (int bit = 0; bit < 8; ++bit) {
      display.span.begin = std::max(display.span.begin, trace.exact(PinOf(port, bit)).begin);
    }
  }
  if (display.span.empty()) return display;
  std::array<std::uint8_t, kTracePorts> value{};
  std::vector<std::tuple<std::uint64_t, int, bool>> changes;
  for (const int port : ports) {
    for (int bit = 0; bit < 8; ++bit) {
      const int pin = PinOf(port, bit);
      if (trace.Level(pin, display.span.begin).value_or(true)) {
        value[static_cast<std::size_t>(port)] |= static_cast<std::uint8_t>(1 << bit);
      }
      for (const PinEdge& edge : trace.Edges(pin, display.span)) {
        if (edge.cycle > display.span.begin) changes.emplace_back(edge.cycle, pin, edge.level);
      }
    }
  }
  std::sort(changes.begin(), changes.end());
  DisplayPiece piece{{display.span.begin, display.span.begin}, value[0], DigitsPowered(value[2], wiring)};
  for (std::size_t at = 0; at < changes.size();) {
    const std::uint64_t cycle = std::get<0>(changes[at]);
    for (; at < changes.size() && std::get<0>(changes[at]) == cycle; ++at) {
      const int pin = std::get<1>(changes[at]);
      auto& port = value[static_cast<std::size_t>(pin / 8)];
      const auto mask = static_cast<std::uint8_t>(1 << pin % 8);
      port = static_cast<std::uint8_t>(std::get<2>(changes[at]) ? port | mask : port & ~mask);
    }
    const std::uint8_t digits = DigitsPowered(value[2], wiring);
    if (value[0] == piece.p0 && digits == piece.digits) continue;  // P2's other pins
    piece.span.end = cycle;
    display.pieces.push_back(piece);
    piece = {{cycle, cycle}, value[0], digits};
  }
  piece.span.end = display.span.end;
  display.pieces.push_back(piece);
  return display;
}

// A time one digit was lit without a break, and whether the trace saw it
// begin and end.
struct LitTime {
  CycleSpan span;
  bool began = false;
  bool ended = false;
};

std::array<std::vector<LitTime>, kDigits> LitTimes(const Display& display) {
  std::array<std::vector<LitTime>, kDigits> times;
  for (int digit = 0; digit < kDigits; ++digit) {
    auto& list = times[static_cast<std::size_t>(digit)];
    bool lit = false;
    for (std::size_t at = 0; at < display.pieces.size(); ++at) {
      const DisplayPiece& piece = display.pieces[at];
      const bool now = (piece.digits >> digit & 1) && piece.p0 != kBlank;
      if (now && !lit) list.push_back({{piece.span.begin, piece.span.end}, at > 0, false});
      if (now) list.back().span.end = piece.span.end;
      if (!now && lit) list.back().ended = true;
      lit = now;
    }
  }
  return times;
}

// Two digits or more took turns being lit: the display is being scanned.
bool Scanned(const std::array<std::vector<LitTime>, kDigits>& times) {
  int digits = 0;
  for (const auto& list : times) digits += list.empty() ? 0 : 1;
  return digits >= 2;
}

// The element in the middle of the values' order, and its position.
std::pair<std::uint64_t, std::size_t> Median(const std::vector<std::uint64_t>& values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  const std::size_t middle = order[order.size() / 2];
  return {values[middle], middle};
}

ByteText DigitName(int digit) { return "第 "_gbk + Format("%d", digit + 1) + " 位"_gbk; }

}  // namespace

ByteText PinName(int pin) { return Format("P%d.%d", pin / 8, pin % 8); }

// ---------------------------------------------------------------- the trace

LogicTrace::LogicTrace(double crystal_hz, std::uint64_t cycle, const std::array<std::uint8_t, kTracePorts>& pins) {
  Restart(cycle, pins, crystal_hz);
}

void LogicTrace::Restart(std::uint64_t cycle, const std::array<std::uint8_t, kTracePorts>& pins, double crystal_hz) {
  crystal_hz_ = crystal_hz;
  start_ = now_ = cycle;
  kept_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(kTraceSeconds * CyclesPerSecond())));
  for (int pin = 0; pin < kTracePins; ++pin) {
    Pin& each = pins_[Index(pin)];
    each = Pin{};
    each.level = each.first_level = (pins[static_cast<std::size_t>(pin / 8)] >> (pin % 8) & 1) != 0;
  }
}

void LogicTrace::SetPort(std::uint64_t cycle, int port, std::uint8_t pins) {
  Advance(cycle);
  for (int bit = 0; bit < 8; ++bit) {
    Pin& pin = pins_[Index(PinOf(port, bit))];
    if (pin.level != ((pins >> bit & 1) != 0)) Toggle(pin, now_);
  }
}

void LogicTrace::SetPin(std::uint64_t cycle, int pin, bool level) {
  Advance(cycle);
  Pin& each = pins_[Index(pin)];
  if (each.level != level) Toggle(each, now_);
}

void LogicTrace::Advance(std::uint64_t cycle) { now_ = std::max(now_, cycle); }

// Every stored edge is a toggle: a pin's level anywhere is the level before
// its first stored edge, flipped once per edge up to there.
void LogicTrace::Toggle(Pin& pin, std::uint64_t cycle) {
  pin.level = !pin.level;
  // Back again within the same cycle: nothing ever showed the other level.
  if (!pin.edges.empty() && pin.edges.back() == cycle) {
    pin.edges.pop_back();
    return;
  }
  pin.edges.push_back(cycle);
  const std::uint64_t begin = Begin();
  while (!pin.edges.empty() && (pin.edges.front() < begin || pin.edges.size() > kTraceEdgesPerPin)) {
    // Older than the trace holds, the edge is simply forgotten; within it,
    // dropped for room, what came before it is no longer known.
    if (pin.edges.front() >= begin) pin.lost_until = std::max(pin.lost_until, pin.edges.front());
    pin.edges.pop_front();
    pin.first_level = !pin.first_level;
  }
}

std::uint64_t LogicTrace::Begin() const { return now_ + 1 - start_ > kept_ ? now_ + 1 - kept_ : start_; }

CycleSpan LogicTrace::held() const { return {Begin(), now_ + 1}; }

CycleSpan LogicTrace::lost(int pin) const {
  const std::uint64_t begin = Begin();
  return {begin, std::max(begin, pins_[Index(pin)].lost_until)};
}

CycleSpan LogicTrace::exact(int pin) const { return {lost(pin).end, now_ + 1}; }

std::optional<bool> LogicTrace::Level(int pin, std::uint64_t cycle) const {
  const CycleSpan known = exact(pin);
  if (cycle < known.begin || cycle >= known.end) return std::nullopt;
  const Pin& each = pins_[Index(pin)];
  const auto edges = std::upper_bound(each.edges.begin(), each.edges.end(), cycle) - each.edges.begin();
  return each.first_level != ((edges & 1) != 0);
}

std::vector<PinEdge> LogicTrace::Edges(int pin, CycleSpan span) const {
  const CycleSpan known = exact(pin);
  const std::uint64_t from = std::max(span.begin, known.begin);
  const std::uint64_t to = std::min(span.end, known.end);
  std::vector<PinEdge> edges;
  if (from >= to) return edges;
  const Pin& each = pins_[Index(pin)];
  const auto first = std::lower_bound(each.edges.begin(), each.edges.end(), from);
  const auto last = std::lower_bound(first, each.edges.end(), to);
  edges.reserve(static_cast<std::size_t>(last - first));
  // The level after the nth stored edge is the first level flipped n times.
  bool level = each.first_level != (((first - each.edges.begin()) & 1) != 0);
  for (auto at = first; at != last; ++at) {
    level = !level;
    edges.push_back({*at, level});
  }
  return edges;
}

std::vector<WavePiece> LogicTrace::Wave(int pin, CycleSpan span, std::uint64_t cycles_per_pixel) const {
  const std::uint64_t pixel = std::max<std::uint64_t>(1, cycles_per_pixel);
  std::uint64_t from = std::max(span.begin, Begin());
  const std::uint64_t to = std::min(span.end, now_ + 1);
  std::vector<WavePiece> pieces;
  if (from >= to) return pieces;
  const std::uint64_t lost_end = std::min(to, lost(pin).end);
  if (lost_end > from) {
    pieces.push_back({WavePiece::Kind::kLost, {from, lost_end}, false, 0});
    from = lost_end;
    if (from >= to) return pieces;
  }
  bool level = *Level(pin, from);
  std::uint64_t at = from;
  auto steady = [&](std::uint64_t until) {
    if (until > at) pieces.push_back({WavePiece::Kind::kLevel, {at, until}, level, 0});
    at = std::max(at, until);
  };
  const Pin& each = pins_[Index(pin)];
  auto edge = std::upper_bound(each.edges.begin(), each.edges.end(), from);
  const auto last = std::lower_bound(edge, each.edges.end(), to);
  while (edge != last) {
    const std::uint64_t column = (*edge - span.begin) / pixel;
    const std::uint64_t column_end = span.begin + (column + 1) * pixel;
    auto next = edge;
    std::uint64_t count = 0;
    for (; next != last && *next < column_end; ++next) ++count;
    if (count == 1) {
      steady(*edge);
      level = !level;
    } else {
      steady(span.begin + column * pixel);
      const std::uint64_t end = std::min(column_end, to);
      level = level != ((count & 1) != 0);
      pieces.push_back({WavePiece::Kind::kBusy, {at, end}, level, count});
      at = end;
    }
    edge = next;
  }
  steady(to);
  return pieces;
}

std::size_t LogicTrace::stored_edges() const {
  std::size_t edges = 0;
  for (const Pin& pin : pins_) edges += pin.edges.size();
  return edges;
}

// ---------------------------------------------------------------- measuring

PinMeasurement Measure(const LogicTrace& trace, int pin, std::uint64_t cursor_a, std::uint64_t cursor_b) {
  PinMeasurement measurement;
  measurement.span = {std::min(cursor_a, cursor_b), std::max(cursor_a, cursor_b)};
  measurement.seconds = trace.Seconds(measurement.span.length());
  const CycleSpan known = trace.exact(pin);
  measurement.measured = {std::max(measurement.span.begin, known.begin), std::min(measurement.span.end, known.end)};
  if (measurement.measured.empty()) {
    measurement.measured = {};
    return measurement;
  }
  const std::vector<PinEdge> edges = trace.Edges(pin, measurement.measured);
  std::vector<std::uint64_t> rising, falling;
  for (const PinEdge& edge : edges) (edge.level ? rising : falling).push_back(edge.cycle);
  const std::vector<std::uint64_t>& marks = rising.size() >= 2 ? rising : falling;
  if (marks.size() < 2) return measurement;

  const std::uint64_t first = marks.front();
  const std::uint64_t last = marks.back();
  std::uint64_t high = 0;
  std::uint64_t at = first;
  bool level = *trace.Level(pin, first);
  for (const PinEdge& edge : edges) {
    if (edge.cycle <= first || edge.cycle >= last) continue;
    if (level) high += edge.cycle - at;
    at = edge.cycle;
    level = edge.level;
  }
  if (level) high += last - at;

  // Whole numbers of cycles divided last, so that a wave of whole cycles
  // measures exactly.
  const auto periods = static_cast<double>(marks.size() - 1);
  const auto total = static_cast<double>(last - first);
  const double per_second = trace.CyclesPerSecond();
  measurement.periods = static_cast<int>(marks.size() - 1);
  measurement.period_seconds = total / (periods * per_second);
  measurement.frequency = periods * per_second / total;
  measurement.duty = static_cast<double>(high) / total;
  measurement.high_seconds = static_cast<double>(high) / (periods * per_second);
  measurement.low_seconds = (total - static_cast<double>(high)) / (periods * per_second);
  return measurement;
}

ByteText DurationText(double seconds) {
  static const ByteText units[] = {"μs"_gbk, "ms", "s"};
  return Scaled(seconds * 1e6, units, 3);
}

ByteText FrequencyText(double hertz) {
  static const ByteText units[] = {"Hz", "kHz", "MHz"};
  return Scaled(hertz, units, 3);
}

ByteText DutyText(double duty) {
  ByteText text = Format("%.1f", duty * 100);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + " %";
}

ByteText MeasurementText(const PinMeasurement& measurement) {
  ByteText text = "间隔 "_gbk + DurationText(measurement.seconds);
  if (!measurement.frequency) return text;
  return text + "，频率 "_gbk + FrequencyText(*measurement.frequency) + "，占空比 "_gbk + DutyText(*measurement.duty) +
         "，高 "_gbk + DurationText(*measurement.high_seconds) + "，低 "_gbk + DurationText(*measurement.low_seconds);
}

// ---------------------------------------------------------------- serial

namespace {

// The first guess at a bit: the shortest gap between edges that comes
// twice, within a cycle or 3 %, so that one glitch does not set it.
std::optional<double> ShortestRepeatedGap(const Line& line) {
  std::vector<std::uint64_t> gaps;
  for (std::size_t at = 1; at < line.edges.size(); ++at) gaps.push_back(line.edges[at].cycle - line.edges[at - 1].cycle);
  if (gaps.empty()) return std::nullopt;
  std::sort(gaps.begin(), gaps.end());
  for (std::size_t at = 0; at + 1 < gaps.size(); ++at) {
    const auto gap = static_cast<double>(gaps[at]);
    if (static_cast<double>(gaps[at + 1]) - gap <= std::max(1.0, gap * 0.03)) return gap;
  }
  return static_cast<double>(gaps.front());
}

// Calls `frame` with each frame's start edge (its index in line.edges) that
// falls in `starts`, read with `bit` cycles a bit: a falling edge with the
// line still low half a bit on; the next start is looked for from the
// middle of the stop bit on, as a receiver does. Frames not yet over by
// the end of the line are left for later.
template <typename Frame>
void Frames(const Line& line, CycleSpan starts, double bit, Frame frame) {
  double from = static_cast<double>(starts.begin);
  for (std::size_t at = 0; at < line.edges.size(); ++at) {
    const PinEdge& edge = line.edges[at];
    const auto start = static_cast<double>(edge.cycle);
    if (edge.level || start < from) continue;
    if (edge.cycle >= starts.end || start + 9.5 * bit >= static_cast<double>(line.span.end)) break;
    if (line.At(start + 0.5 * bit)) continue;  // a glitch, not a start bit
    frame(at);
    from = start + 9.5 * bit;
  }
}

}  // namespace

SerialLine DecodeSerial(const LogicTrace& trace, int pin, CycleSpan span, double configured_baud) {
  SerialLine result;
  const Line line = Line::Of(trace, pin, span);
  if (line.span.empty()) return result;
  // The gaps between the edges of the bytes shown, not the next ones.
  Line shown = line;
  shown.edges.erase(std::lower_bound(shown.edges.begin(), shown.edges.end(), span.end,
                                     [](const PinEdge& edge, std::uint64_t end) { return edge.cycle < end; }),
                    shown.edges.end());
  double bit = trace.CyclesPerSecond() / configured_baud;
  if (const std::optional<double> guess = ShortestRepeatedGap(shown)) {
    // Every edge in a frame is a whole number of bits after its start: the
    // last one, the longest, measures the bit the most finely.
    double cycles = 0, bits = 0;
    Frames(line, span, *guess, [&](std::size_t start) {
      std::optional<std::pair<double, double>> furthest;
      const auto begin = static_cast<double>(line.edges[start].cycle);
      for (std::size_t at = start + 1; at < line.edges.size(); ++at) {
        const double offset = static_cast<double>(line.edges[at].cycle) - begin;
        if (offset >= 9.75 * *guess) break;
        const double whole = std::round(offset / *guess);
        if (whole >= 1 && std::abs(offset / *guess - whole) <= 0.25) furthest = {offset, whole};
      }
      if (furthest) {
        cycles += furthest->first;
        bits += furthest->second;
      }
    });
    bit = bits > 0 ? cycles / bits : *guess;
    result.bit_cycles = bit;
    result.baud = trace.CyclesPerSecond() / bit;
  }
  Frames(line, span, bit, [&](std::size_t start) {
    const auto begin = static_cast<double>(line.edges[start].cycle);
    SerialByte byte;
    byte.span = {line.edges[start].cycle, line.edges[start].cycle + static_cast<std::uint64_t>(std::llround(10 * bit))};
    for (int data = 0; data < 8; ++data) {
      if (line.At(begin + (data + 1.5) * bit)) byte.value = static_cast<std::uint8_t>(byte.value | 1 << data);
    }
    byte.framing_error = !line.At(begin + 9.5 * bit);
    result.bytes.push_back(byte);
  });
  return result;
}

double BaudErrorPercent(double measured, double configured) { return (measured - configured) / configured * 100; }

namespace {

ByteText ErrorText(double percent) {
  if (std::abs(percent) < 0.005) return "0.00 %";
  return Format("%+.2f %%", percent);
}

}  // namespace

ByteText BaudText(const SerialLine& line, double configured_baud) {
  const ByteText configured = Format("%.0f", configured_baud);
  if (!line.baud) return "测不出波特率，设定 "_gbk + configured;
  return "实测 "_gbk + Format("%.0f", *line.baud) + " 波特，设定 "_gbk + configured + "，误差 "_gbk +
         ErrorText(BaudErrorPercent(*line.baud, configured_baud));
}

// ---------------------------------------------------------------- explanations

std::optional<LogicExplanation> FindGhosting(const LogicTrace& trace, Wiring wiring) {
  const Display display = DisplayOf(trace, wiring);
  const auto& pieces = display.pieces;
  // How long the digits of pieces[at] stay powered from there on, or back.
  auto run = [&](std::size_t at, bool forward) {
    const std::uint8_t digits = pieces[at].digits;
    std::uint64_t cycles = 0;
    for (std::size_t each = at; pieces[each].digits == digits;) {
      cycles += pieces[each].span.length();
      if (forward ? each + 1 == pieces.size() : each == 0) break;
      each = forward ? each + 1 : each - 1;
    }
    return cycles;
  };
  std::optional<LogicExplanation> first;
  int flashes = 0;
  for (std::size_t at = 1; at < pieces.size(); ++at) {
    const DisplayPiece& before = pieces[at - 1];
    const DisplayPiece& after = pieces[at];
    // A switch from one powered digit to another with the same segments lit.
    if (before.digits == 0 || after.digits == 0 || before.digits == after.digits) continue;
    if (before.p0 != after.p0 || after.p0 == kBlank) continue;
    std::optional<LogicExplanation> flash;
    // The segments change soon after, on the new digit: it showed the old
    // digit's segments until then.
    if (at + 1 < pieces.size() && pieces[at + 1].digits == after.digits &&
        after.span.length() < run(at + 1, true)) {
      flash = LogicExplanation{LogicExplanation::Kind::kGhosting, after.span,
                               "数码管重影：换位选（P2）时段码（P0）还是上一位的，上一位的笔画会在新的一位上闪一下。"_gbk};
    } else if (at >= 2 && pieces[at - 2].digits == before.digits && before.span.length() < run(at - 2, false)) {
      // They changed just before, on the old digit: it showed the new
      // segments from then on.
      flash = LogicExplanation{LogicExplanation::Kind::kGhosting, before.span,
                               "数码管重影：先换了段码（P0）才换位选（P2），新的笔画会在上一位上闪一下。"_gbk};
    }
    if (!flash) continue;
    ++flashes;
    if (!first) first = flash;
  }
  if (first) {
    first->text += "这段记录里有 "_gbk + Format("%d", flashes) +
                   " 处。换位前先送 P0 = 0xFF 消隐，换好位选再送新的段码。"_gbk;
  }
  return first;
}

std::optional<LogicExplanation> FindDigitTooBrief(const LogicTrace& trace, Wiring wiring) {
  const auto times = LitTimes(DisplayOf(trace, wiring));
  if (!Scanned(times)) return std::nullopt;
  std::optional<LogicExplanation> found;
  std::uint64_t shortest = static_cast<std::uint64_t>(Cycles(kMinDigitSeconds, trace));
  for (int digit = 0; digit < kDigits; ++digit) {
    std::vector<std::uint64_t> lengths;
    std::vector<CycleSpan> spans;
    for (const LitTime& time : times[static_cast<std::size_t>(digit)]) {
      if (!time.began || !time.ended) continue;
      lengths.push_back(time.span.length());
      spans.push_back(time.span);
    }
    // Lit again and again, not a digit shown once in passing.
    if (lengths.size() < 3) continue;
    const auto [length, at] = Median(lengths);
    if (length >= shortest) continue;
    shortest = length;
    found = LogicExplanation{LogicExplanation::Kind::kDigitTooBrief, spans[at],
                             DigitName(digit) + "数码管每次只亮约 "_gbk + DurationText(trace.Seconds(length)) +
                                 "（不到 100 μs）：亮的时间太短，这一位会发暗，各位亮度也不匀。每位点亮后延时约 1 ms 再换下一位。"_gbk};
  }
  return found;
}

std::optional<LogicExplanation> FindScanTooSlow(const LogicTrace& trace, Wiring wiring) {
  const auto times = LitTimes(DisplayOf(trace, wiring));
  if (!Scanned(times)) return std::nullopt;
  int scanned = 0;
  for (const auto& list : times) scanned += list.empty() ? 0 : 1;
  std::optional<LogicExplanation> found;
  std::uint64_t longest = static_cast<std::uint64_t>(Cycles(kMaxScanSeconds, trace));
  for (const auto& list : times) {
    std::vector<std::uint64_t> periods;
    std::vector<CycleSpan> spans;
    for (std::size_t at = 1; at < list.size(); ++at) {
      if (!list[at - 1].began) continue;
      spans.push_back({list[at - 1].span.begin, list[at].span.begin});
      periods.push_back(spans.back().length());
    }
    if (periods.empty()) continue;
    const auto [period, at] = Median(periods);
    if (period <= longest) continue;
    longest = period;
    found = LogicExplanation{LogicExplanation::Kind::kScanTooSlow, spans[at],
                             "数码管扫描太慢：扫完 "_gbk + Format("%d", scanned) + " 位要 "_gbk +
                                 DurationText(trace.Seconds(period)) +
                                 "（超过 20 ms），每位一秒刷新不到 50 次，看上去会闪烁。把每位的延时缩短到 1～2 ms。"_gbk};
  }
  return found;
}

std::optional<LogicExplanation> FindBaudOff(const LogicTrace& trace, double configured_baud) {
  const SerialLine line = DecodeSerial(trace, kTxdPin, trace.held(), configured_baud);
  if (!line.baud || line.bytes.empty()) return std::nullopt;
  const double error = BaudErrorPercent(*line.baud, configured_baud);
  if (std::abs(error) <= kMaxBaudErrorPercent) return std::nullopt;
  return LogicExplanation{LogicExplanation::Kind::kBaudOff,
                          {line.bytes.front().span.begin, line.bytes.back().span.end},
                          "串口波特率不对：TXD 上"_gbk + BaudText(line, configured_baud) +
                              "，超过 ±2 %，对方会收到错字。检查 TH1 的初值、SMOD 位和晶振频率。"_gbk};
}

std::vector<LogicExplanation> FindKeyBounce(const LogicTrace& trace) {
  std::vector<LogicExplanation> found;
  const auto window = static_cast<std::uint64_t>(Cycles(kBounceSeconds, trace));
  for (int key = 0; key < kKeys; ++key) {
    const int pin = kFirstKeyPin + key;
    const std::vector<PinEdge> edges = trace.Edges(pin, trace.exact(pin));
    const auto burst = static_cast<std::size_t>(kBounceEdges);
    for (std::size_t at = 0; at + burst <= edges.size(); ++at) {
      if (edges[at + burst - 1].cycle - edges[at].cycle > window) continue;
      // The burst goes on while each edge comes within the window of the
      // one before it.
      std::size_t end = at + burst;
      while (end < edges.size() && edges[end].cycle - edges[end - 1].cycle <= window) ++end;
      const CycleSpan span{edges[at].cycle, edges[end - 1].cycle + 1};
      found.push_back({LogicExplanation::Kind::kKeyBounce, span,
                       "按键 K"_gbk + Format("%d", key + 1) + "（"_gbk + PinName(pin) + "）在 "_gbk +
                           DurationText(trace.Seconds(span.length() - 1)) + " 内变了 "_gbk +
                           Format("%d", static_cast<int>(end - at)) +
                           " 次，这是按键抖动。程序不消抖，按一次会被当成好几次；读到低电平后延时约 10 ms 再读一次，仍是低电平才算按下。"_gbk});
      break;
    }
  }
  return found;
}

std::vector<LogicExplanation> Explain(const LogicTrace& trace, Wiring wiring, double configured_baud) {
  std::vector<LogicExplanation> all;
  for (auto found : {FindGhosting(trace, wiring), FindDigitTooBrief(trace, wiring), FindScanTooSlow(trace, wiring),
                     FindBaudOff(trace, configured_baud)}) {
    if (found) all.push_back(std::move(*found));
  }
  for (LogicExplanation& found : FindKeyBounce(trace)) all.push_back(std::move(found));
  return all;
}

// ---------------------------------------------------------------- reading out

ByteText PinReading(const LogicTrace& trace, int pin) {
  ByteText text = PinName(pin) + "："_gbk + (trace.level(pin) ? "高电平"_gbk : "低电平"_gbk);
  const CycleSpan known = trace.exact(pin);
  const PinMeasurement measurement = Measure(trace, pin, known.begin, known.end);
  const std::vector<PinEdge> edges = trace.Edges(pin, known);
  // A signal that has stopped is not read out with the rate it once had.
  const bool toggling = measurement.frequency && !edges.empty() &&
                        trace.Seconds(trace.now() - edges.back().cycle) <= 2 * *measurement.period_seconds;
  if (!toggling) return text + "，不在翻转"_gbk;
  return text + "，频率 "_gbk + FrequencyText(*measurement.frequency) + "，占空比 "_gbk + DutyText(*measurement.duty);
}

}  // namespace board51
