#include "board51/board.h"

#include <algorithm>
#include <cmath>

#include "mcs51/disasm.h"
#include "mcs51/hex.h"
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

}  // namespace

Board::Board() : terminal_(kDefaultCrystalHz, kDefaultBaud) {
  cpu_.set_listener(this);
  cpu_.ClearRam();
  RestartFrame();
}

Board::Loaded Board::Load(std::string_view file) {
  mcs51::HexLoad load = mcs51::ReadIntelHex(file);
  if (!load.ok) return {.ok = false, .message = load.message};
  cpu_.EraseCode();
  cpu_.LoadCode(load.image->bytes);
  // A new program finds the chip as it is powered on, not with the last
  // one's variables.
  cpu_.ClearRam();
  has_program_ = true;
  Reset();
  return {.ok = true, .message = {}, .bytes = load.image->byte_count};
}

void Board::Reset() {
  cpu_.Reset();
  // The keys still held keep their pins low; the terminal starts a fresh
  // line listening, and what it was still sending is dropped.
  tx_queue_.clear();
  tx_bit_ = -1;
  tx_free_at_ = 0;
  cpu_.SetPinPulledLow(3, kRxdBit, false);
  RestartTerminal();
  RestartFrame();
}

void Board::SetCrystal(double hz) {
  if (hz == crystal_hz_) return;
  crystal_hz_ = hz;
  RestartTerminal();
}

void Board::SetBaud(double baud) {
  if (baud == baud_) return;
  baud_ = baud;
  RestartTerminal();
}

void Board::SetWiring(Wiring wiring) {
  if (wiring == wiring_) return;
  Account(cpu_.cycles());
  wiring_ = wiring;
  Account(cpu_.cycles());
}

void Board::RestartTerminal() {
  received_ += terminal_.TakeBytes();
  terminal_ = mcs51::SerialTerminal(crystal_hz_, baud_);
  terminal_.Edge(cpu_.cycles(), cpu_.txd());
}

std::uint64_t Board::Run(std::uint64_t cycles) {
  const std::uint64_t start = cpu_.cycles();
  const std::uint64_t end = start + cycles;
  // The RXD line changes at the terminal's own bit times: the program runs
  // up to each change, so that it hears the byte as a real chip would, and
  // as garbage when its rate is another.
  while (cpu_.cycles() < end && !halted()) {
    TxEdgesUpTo(cpu_.cycles());
    const std::uint64_t next = std::min(end, NextTxEdge());
    cpu_.Run(next - cpu_.cycles());
  }
  TxEdgesUpTo(cpu_.cycles());
  terminal_.Advance(cpu_.cycles());
  return cpu_.cycles() - start;
}

int Board::Step() {
  TxEdgesUpTo(cpu_.cycles());
  const int cycles = cpu_.Step();
  TxEdgesUpTo(cpu_.cycles());
  terminal_.Advance(cpu_.cycles());
  return cycles;
}

void Board::SetKey(int key, bool held) {
  if (key < 0 || key >= kKeys) return;
  keys_[static_cast<std::size_t>(key)] = held;
  cpu_.SetPinPulledLow(3, kFirstKeyBit + key, held);
}

void Board::Send(std::string_view bytes) { tx_queue_.insert(tx_queue_.end(), bytes.begin(), bytes.end()); }

std::string Board::TakeReceived() {
  std::string bytes = std::move(received_);
  received_.clear();
  bytes += terminal_.TakeBytes();
  return bytes;
}

// In oscillator clocks, so that the bit times keep their fractions.
std::uint64_t Board::NextTxEdge() const {
  if (tx_bit_ < 0 && tx_queue_.empty()) return UINT64_MAX;
  if (tx_bit_ < 0) return cpu_.cycles();
  const double clocks_per_bit = crystal_hz_ / baud_;
  const double edge = tx_start_ + clocks_per_bit * tx_bit_;
  return static_cast<std::uint64_t>(std::ceil(edge / 12));
}

// Each bit of the byte on the line starts at its own time; the stop bit's
// end lets the next byte start.
void Board::TxEdgesUpTo(std::uint64_t cycle) {
  for (;;) {
    if (tx_bit_ < 0) {
      if (tx_queue_.empty()) return;
      tx_byte_ = tx_queue_.front();
      tx_queue_.pop_front();
      tx_bit_ = 0;
      // Back to back when the terminal has more to send.
      tx_start_ = std::max(static_cast<double>(cycle) * 12, tx_free_at_);
    }
    const std::uint64_t due = NextTxEdge();
    if (due > cycle) return;
    if (tx_bit_ == 10) {  // the stop bit is over
      tx_bit_ = -1;
      tx_free_at_ = tx_start_ + crystal_hz_ / baud_ * 10;
      continue;
    }
    const bool level = tx_bit_ == 0 ? false : tx_bit_ == 9 ? true : (tx_byte_ >> (tx_bit_ - 1) & 1) != 0;
    cpu_.SetPinPulledLow(3, kRxdBit, !level);
    ++tx_bit_;
  }
}

Frame Board::TakeFrame() {
  const std::uint64_t now = cpu_.cycles();
  Account(now);
  Frame frame;
  const std::uint64_t span = now - frame_start_;
  for (int lamp = 0; lamp < kSegmentLamps; ++lamp) {
    const auto at = static_cast<std::size_t>(lamp);
    frame.segments[at] = span == 0 ? (segments_lit_ >> lamp & 1)
                                   : static_cast<double>(segment_cycles_[at]) / static_cast<double>(span);
  }
  for (int led = 0; led < kLeds; ++led) {
    const auto at = static_cast<std::size_t>(led);
    frame.leds[at] = span == 0 ? (leds_lit_ >> led & 1) : static_cast<double>(led_cycles_[at]) / static_cast<double>(span);
  }
  frame_start_ = now;
  segment_cycles_.fill(0);
  led_cycles_.fill(0);
  return frame;
}

std::string Board::NextInstruction() const { return mcs51::Disassemble(cpu_, cpu_.pc()).text; }

std::uint32_t Board::LitSegments(std::uint8_t p0, std::uint8_t p2) const {
  const PortTables& tables = Tables(wiring_);
  const std::uint32_t segments = tables.segments[p0];
  const std::uint8_t digits = tables.digits[p2];
  std::uint32_t lit = 0;
  for (int digit = 0; digit < kDigits; ++digit) {
    if (digits >> digit & 1) lit |= segments << (digit * kSegments);
  }
  return lit;
}

void Board::Account(std::uint64_t cycle) {
  if (cycle > accounted_to_) {
    const std::uint64_t span = cycle - accounted_to_;
    for (std::uint32_t lit = segments_lit_; lit != 0; lit &= lit - 1) {
      segment_cycles_[static_cast<std::size_t>(__builtin_ctz(lit))] += span;
    }
    for (unsigned lit = leds_lit_; lit != 0; lit &= lit - 1) {
      led_cycles_[static_cast<std::size_t>(__builtin_ctz(lit))] += span;
    }
  }
  accounted_to_ = std::max(accounted_to_, cycle);
  segments_lit_ = LitSegments(cpu_.PortLatch(0), cpu_.PortLatch(2));
  leds_lit_ = static_cast<std::uint8_t>(~cpu_.PortLatch(1));
}

void Board::RestartFrame() {
  frame_start_ = accounted_to_ = cpu_.cycles();
  segment_cycles_.fill(0);
  led_cycles_.fill(0);
  Account(cpu_.cycles());
}

// The latch changes at `cycle`, already written: what was lit until then
// counts first.
void Board::OnPortLatch(std::uint64_t cycle, int port, std::uint8_t) {
  if (port != 3) Account(cycle);
}

void Board::OnTxd(std::uint64_t cycle, bool level) { terminal_.Edge(cycle, level); }

}  // namespace board51
