#include "board51/machine.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "seg7demo/decoding.h"

namespace board51 {
namespace {

// For every P0 value, the segments it lights in lamp order (bit 0 A … bit 7
// DP); for every P2 value, the digits it powers (bit 0 LED1 … bit 3 LED4).
struct PortTables {
  std::array<std::uint8_t, 256> segments{};
  std::array<std::uint8_t, 256> digits{};
};

PortTables TablesFor(Wiring wiring) {
  PortTables tables;
  for (int value = 0; value < 256; ++value) {
    for (int segment = 0; segment < kSegments; ++segment) {
      const int bit = wiring == Wiring::kDemoBoard ? seg7demo::kSegmentBit[static_cast<std::size_t>(segment)] : segment;
      if ((value >> bit & 1) == 0) tables.segments[static_cast<std::size_t>(value)] |= static_cast<std::uint8_t>(1 << segment);
    }
    for (int digit = 0; digit < kDigits; ++digit) {
      const int bit = wiring == Wiring::kDemoBoard ? seg7demo::kSelectBit[static_cast<std::size_t>(digit)] : digit;
      if ((value >> bit & 1) == 0) tables.digits[static_cast<std::size_t>(value)] |= static_cast<std::uint8_t>(1 << digit);
    }
  }
  return tables;
}

const PortTables& Tables(Wiring wiring) {
  static const PortTables demo = TablesFor(Wiring::kDemoBoard);
  static const PortTables inOrder = TablesFor(Wiring::kInOrder);
  return wiring == Wiring::kDemoBoard ? demo : inOrder;
}

constexpr int kFirstKeyBit = 2;  // K1 on P3.2
constexpr int kRxdBit = 0;       // P3.0

// The lamps' time in the ring of buckets: `lit` lamps lit from `from` to
// `to`, in buckets `length` cycles long counted from `since`; `index` the
// bucket counted last, whose slot holds it.
template <std::size_t kRing, std::size_t kLampCount>
void AddToBuckets(std::array<std::array<std::uint32_t, kLampCount>, kRing>& buckets, std::uint64_t& index,
                  std::uint64_t since, std::uint64_t length, std::uint64_t from, std::uint64_t to, std::uint64_t lit) {
  const std::uint64_t ring = kRing;
  // Only the last kRing buckets matter: a long stretch starts there.
  const std::uint64_t last = (to - 1 - since) / length;
  if (last >= ring && from < since + (last - ring + 1) * length) from = since + (last - ring + 1) * length;
  while (from < to) {
    const std::uint64_t at = (from - since) / length;
    if (at != index) {
      // The slots of the buckets entered since hold older ones: emptied.
      for (std::uint64_t fresh = std::max(index + 1, at + 1 > ring ? at + 1 - ring : 0); fresh <= at; ++fresh) {
        buckets[fresh % ring].fill(0);
      }
      index = at;
    }
    const std::uint64_t end = std::min(to, since + (at + 1) * length);
    const auto span = static_cast<std::uint32_t>(end - from);
    for (std::uint64_t lamps = lit; lamps != 0; lamps &= lamps - 1) {
      buckets[at % ring][static_cast<std::size_t>(std::countr_zero(lamps))] += span;
    }
    from = end;
  }
}

}  // namespace

std::uint8_t DigitsPowered(std::uint8_t p2, Wiring wiring) { return Tables(wiring).digits[p2]; }

Machine::Machine() {
  Rewire();
  s_.cpu.ClearRam();
  RestartLamps();
}

Machine::Machine(const Machine& other) : s_(other.s_) { Rewire(); }

Machine& Machine::operator=(const Machine& other) {
  s_ = other.s_;
  Rewire();
  return *this;
}

// The processor reports port writes, the TXD line and the learner's
// mistakes to this board, not to the one it was copied from.
void Machine::Rewire() {
  s_.cpu.set_listener(this);
  s_.cpu.set_watcher(&s_.warnings);
}

void Machine::LoadProgram(const std::array<std::uint8_t, mcs51::Cpu::kCodeSize>& bytes,
                          std::shared_ptr<const mcs51::Cpu::LoadedMap> loaded) {
  s_.cpu.EraseCode();
  s_.cpu.LoadCode(bytes);
  s_.cpu.set_loaded(std::move(loaded));
  // A new program finds the chip as it is powered on, not with the last
  // one's variables, and its own clock starts at 0.
  s_.cpu.ClearRam();
  s_.has_program = true;
  Reset();
  s_.epoch = 0;
}

void Machine::Reset() {
  TakeTerminalBytes();
  s_.epoch += s_.cpu.cycles();
  s_.cpu.Reset();
  s_.warnings.Reset();
  // The keys still held keep their pins low; the terminal starts a fresh
  // line listening, and what it was still sending is dropped.
  s_.tx_queue.clear();
  s_.tx_bit = -1;
  s_.tx_free_at = 0;
  s_.cpu.SetPinPulledLow(3, kRxdBit, false);
  s_.seconds_base = 0;
  s_.cycles_base = 0;
  RestartTerminal();
  RestartLamps();
}

double Machine::seconds() const {
  return s_.seconds_base + static_cast<double>(s_.cpu.cycles() - s_.cycles_base) / CyclesPerSecond();
}

void Machine::SetCrystal(double hz) {
  if (hz == s_.crystal_hz || !(hz > 0)) return;
  Account(s_.cpu.cycles());
  // The time shown goes on from where it was: the cycles before ran at the
  // old crystal.
  s_.seconds_base = seconds();
  s_.cycles_base = s_.cpu.cycles();
  s_.crystal_hz = hz;
  RestartTerminal();
  RestartLamps();
}

void Machine::Apply(const Input& input) {
  switch (input.kind) {
    case Input::Kind::kKey:
      if (input.index < 0 || input.index >= kKeys) return;
      s_.keys[static_cast<std::size_t>(input.index)] = input.value != 0;
      s_.cpu.SetPinPulledLow(3, kFirstKeyBit + input.index, input.value != 0);
      return;
    case Input::Kind::kSend:
      s_.tx_queue.insert(s_.tx_queue.end(), input.bytes.begin(), input.bytes.end());
      return;
    case Input::Kind::kCrystal: SetCrystal(input.number); return;
    case Input::Kind::kBaud:
      if (input.number == s_.baud || !(input.number > 0)) return;
      s_.baud = input.number;
      RestartTerminal();
      return;
    case Input::Kind::kWiring:
      Account(s_.cpu.cycles());
      s_.wiring = input.value != 0 ? Wiring::kInOrder : Wiring::kDemoBoard;
      Account(s_.cpu.cycles());
      return;
    case Input::Kind::kVariant: {
      const auto variant = input.value != 0 ? mcs51::Variant::k8052 : mcs51::Variant::k8051;
      if (variant == s_.cpu.variant()) return;
      // Another chip in the socket: the board starts it afresh.
      s_.cpu.set_variant(variant);
      Reset();
      return;
    }
    case Input::Kind::kReset: Reset(); return;
    case Input::Kind::kIram:
      s_.cpu.set_iram(static_cast<std::uint8_t>(input.index), static_cast<std::uint8_t>(input.value));
      return;
    case Input::Kind::kSfr:
      Account(s_.cpu.cycles());
      s_.cpu.set_sfr(static_cast<std::uint8_t>(input.index), static_cast<std::uint8_t>(input.value));
      Account(s_.cpu.cycles());
      return;
    case Input::Kind::kXram:
      s_.cpu.set_xram(static_cast<std::uint16_t>(input.index), static_cast<std::uint8_t>(input.value));
      return;
    case Input::Kind::kClearTerminal: return;  // the terminal's box is the board's history's
  }
}

void Machine::RestartTerminal() {
  TakeTerminalBytes();
  s_.terminal = mcs51::SerialTerminal(s_.crystal_hz, s_.baud);
  s_.terminal.Edge(s_.cpu.cycles(), s_.cpu.txd());
}

void Machine::TakeTerminalBytes() {
  const std::vector<std::uint64_t> cycles = s_.terminal.TakeCycles();
  const std::string bytes = s_.terminal.TakeBytes();
  for (std::size_t at = 0; at < bytes.size() && at < cycles.size(); ++at) {
    s_.heard.push_back({.time = s_.epoch + cycles[at], .byte = bytes[at]});
  }
}

std::vector<Heard> Machine::TakeHeard() {
  std::vector<Heard> heard;
  heard.swap(s_.heard);
  return heard;
}

std::uint64_t Machine::Run(std::uint64_t cycles, const mcs51::Watch* watch, mcs51::WatchHit* hit) {
  const std::uint64_t start = s_.cpu.cycles();
  const std::uint64_t end = start + cycles;
  if (hit) *hit = {};
  // The RXD line changes at the terminal's own bit times: the program runs
  // up to each change, so that it hears the byte as a real chip would, and
  // as garbage when its rate is another.
  while (s_.cpu.cycles() < end && !halted()) {
    TxEdgesUpTo(s_.cpu.cycles());
    const std::uint64_t next = std::min(end, NextTxEdge());
    if (watch && hit) {
      s_.cpu.RunWatched(next - s_.cpu.cycles(), *watch, *hit);
      if (hit->kind != mcs51::WatchHit::Kind::kNone) break;
    } else {
      s_.cpu.Run(next - s_.cpu.cycles());
    }
    if (s_.warnings.has_new()) break;
  }
  TxEdgesUpTo(s_.cpu.cycles());
  s_.terminal.Advance(s_.cpu.cycles());
  TakeTerminalBytes();
  return s_.cpu.cycles() - start;
}

int Machine::Step() {
  TxEdgesUpTo(s_.cpu.cycles());
  const int cycles = s_.cpu.Step();
  TxEdgesUpTo(s_.cpu.cycles());
  s_.terminal.Advance(s_.cpu.cycles());
  TakeTerminalBytes();
  return cycles;
}

// In oscillator clocks, so that the bit times keep their fractions.
std::uint64_t Machine::NextTxEdge() const {
  if (s_.tx_bit < 0 && s_.tx_queue.empty()) return UINT64_MAX;
  if (s_.tx_bit < 0) return s_.cpu.cycles();
  const double clocks_per_bit = s_.crystal_hz / s_.baud;
  const double edge = s_.tx_start + clocks_per_bit * s_.tx_bit;
  return static_cast<std::uint64_t>(std::ceil(edge / 12));
}

// Each bit of the byte on the line starts at its own time; the stop bit's
// end lets the next byte start.
void Machine::TxEdgesUpTo(std::uint64_t cycle) {
  for (;;) {
    if (s_.tx_bit < 0) {
      if (s_.tx_queue.empty()) return;
      s_.tx_byte = s_.tx_queue.front();
      s_.tx_queue.pop_front();
      s_.tx_bit = 0;
      // Back to back when the terminal has more to send.
      s_.tx_start = std::max(static_cast<double>(cycle) * 12, s_.tx_free_at);
    }
    const std::uint64_t due = NextTxEdge();
    if (due > cycle) return;
    if (s_.tx_bit == 10) {  // the stop bit is over
      s_.tx_bit = -1;
      s_.tx_free_at = s_.tx_start + s_.crystal_hz / s_.baud * 10;
      continue;
    }
    const bool level = s_.tx_bit == 0 ? false : s_.tx_bit == 9 ? true : (s_.tx_byte >> (s_.tx_bit - 1) & 1) != 0;
    s_.cpu.SetPinPulledLow(3, kRxdBit, !level);
    ++s_.tx_bit;
  }
}

std::uint32_t Machine::LitSegments(std::uint8_t p0, std::uint8_t p2) const {
  const PortTables& tables = Tables(s_.wiring);
  const std::uint32_t segments = tables.segments[p0];
  const std::uint8_t digits = tables.digits[p2];
  std::uint32_t lit = 0;
  for (int digit = 0; digit < kDigits; ++digit) {
    if (digits >> digit & 1) lit |= segments << (digit * kSegments);
  }
  return lit;
}

std::uint64_t Machine::LitLamps() const {
  const std::uint64_t leds = static_cast<std::uint8_t>(~s_.cpu.PortLatch(1));
  return LitSegments(s_.cpu.PortLatch(0), s_.cpu.PortLatch(2)) | leds << kSegmentLamps;
}

void Machine::Account(std::uint64_t cycle) {
  if (cycle > s_.accounted_to) {
    const std::uint64_t span = cycle - s_.accounted_to;
    for (std::uint64_t lit = s_.lit; lit != 0; lit &= lit - 1) {
      s_.frame_cycles[static_cast<std::size_t>(std::countr_zero(lit))] += span;
    }
    AddToBuckets(s_.buckets, s_.bucket_index, s_.lamps_since, s_.bucket_length, s_.accounted_to, cycle, s_.lit);
    s_.accounted_to = cycle;
  }
  s_.lit = LitLamps();
}

void Machine::RestartLamps() {
  s_.frame_start = s_.accounted_to = s_.lamps_since = s_.cpu.cycles();
  s_.frame_cycles.fill(0);
  // A quarter of a sixtieth of a second at this crystal.
  s_.bucket_length = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(CyclesPerSecond() / 240));
  s_.bucket_index = 0;
  for (auto& bucket : s_.buckets) bucket.fill(0);
  s_.lit = LitLamps();
}

Frame Machine::TakeFrame() {
  const std::uint64_t now = s_.cpu.cycles();
  Account(now);
  Frame frame;
  const std::uint64_t span = now - s_.frame_start;
  for (int lamp = 0; lamp < kLamps; ++lamp) {
    const auto at = static_cast<std::size_t>(lamp);
    const double share = span == 0 ? static_cast<double>(s_.lit >> lamp & 1)
                                   : static_cast<double>(s_.frame_cycles[at]) / static_cast<double>(span);
    if (lamp < kSegmentLamps) {
      frame.segments[at] = share;
    } else {
      frame.leds[at - kSegmentLamps] = share;
    }
  }
  s_.frame_start = now;
  s_.frame_cycles.fill(0);
  return frame;
}

Frame Machine::SeenFrame() const {
  const std::uint64_t now = s_.cpu.cycles();
  auto buckets = s_.buckets;
  std::uint64_t index = s_.bucket_index;
  if (now > s_.accounted_to) AddToBuckets(buckets, index, s_.lamps_since, s_.bucket_length, s_.accounted_to, now, s_.lit);
  // The bucket now fills and the four before it, as far back as counting went.
  const std::uint64_t current = now > s_.lamps_since ? (now - 1 - s_.lamps_since) / s_.bucket_length : 0;
  const std::uint64_t first = current >= kBuckets - 1 ? current - (kBuckets - 1) : 0;
  const std::uint64_t span = now - (s_.lamps_since + first * s_.bucket_length);
  Frame frame;
  for (int lamp = 0; lamp < kLamps; ++lamp) {
    double share = static_cast<double>(s_.lit >> lamp & 1);
    if (span > 0) {
      std::uint64_t lit = 0;
      for (std::uint64_t at = first; at <= current; ++at) lit += buckets[at % kBuckets][static_cast<std::size_t>(lamp)];
      share = static_cast<double>(lit) / static_cast<double>(span);
    }
    if (lamp < kSegmentLamps) {
      frame.segments[static_cast<std::size_t>(lamp)] = share;
    } else {
      frame.leds[static_cast<std::size_t>(lamp - kSegmentLamps)] = share;
    }
  }
  return frame;
}

// The latch changes at `cycle`, already written: what was lit until then
// counts first.
void Machine::OnPortLatch(std::uint64_t cycle, int port, std::uint8_t) {
  if (port != 3) Account(cycle);
}

void Machine::OnTxd(std::uint64_t cycle, bool level) { s_.terminal.Edge(cycle, level); }

}  // namespace board51
