#include "mcs51/serial_terminal.h"

#include <cmath>

namespace mcs51 {

SerialTerminal::SerialTerminal(double crystal_hz, double baud)
    : bit_clocks_(crystal_hz > 0 && baud > 0 ? crystal_hz / baud : 1.0) {}

void SerialTerminal::SampleUntil(double clock) {
  while (in_frame_) {
    const double at = frame_start_ + (next_sample_ + 0.5) * bit_clocks_;
    if (at >= clock) return;
    if (next_sample_ == 0) {
      if (level_) {  // the line came back up: a glitch, not a start bit
        in_frame_ = false;
        return;
      }
    } else if (next_sample_ <= 8) {
      if (level_) shift_ |= 1u << (next_sample_ - 1);
    } else {
      if (!level_) ++framing_errors_;
      received_ += static_cast<char>(shift_);
      received_cycles_.push_back(static_cast<std::uint64_t>(std::ceil(at / 12.0)));
      in_frame_ = false;
      return;
    }
    ++next_sample_;
  }
}

void SerialTerminal::Edge(std::uint64_t cycle, bool level) {
  const double clock = static_cast<double>(cycle) * 12.0;
  SampleUntil(clock);
  if (!in_frame_ && level_ && !level) {
    in_frame_ = true;
    frame_start_ = clock;
    next_sample_ = 0;
    shift_ = 0;
  }
  level_ = level;
}

void SerialTerminal::Advance(std::uint64_t cycle) { SampleUntil(static_cast<double>(cycle) * 12.0); }

std::string SerialTerminal::TakeBytes() {
  std::string bytes;
  bytes.swap(received_);
  received_cycles_.clear();
  return bytes;
}

std::vector<std::uint64_t> SerialTerminal::TakeCycles() {
  std::vector<std::uint64_t> cycles;
  cycles.swap(received_cycles_);
  return cycles;
}

}  // namespace mcs51
