#pragma once
// A terminal on the chip's TXD line, as a real one listens: 8 data bits, no
// parity, one stop bit, at the terminal's own baud rate, each bit sampled at
// its middle from the falling edge of the start bit. A program sending at
// another rate is heard as the wrong bytes, as it would be on a bench.
#include <cstdint>
#include <string>
#include <vector>

namespace mcs51 {

class SerialTerminal {
 public:
  SerialTerminal(double crystal_hz, double baud);

  // The line went to `level` at machine cycle `cycle`; cycles never go back.
  void Edge(std::uint64_t cycle, bool level);
  // Time has reached `cycle` with no edge since: finishes what is due.
  void Advance(std::uint64_t cycle);

  // The bytes received since the last call, and whether their stop bits were
  // all there (a framing error is how a wrong baud rate usually shows).
  std::string TakeBytes();
  // The machine cycle at which each of the bytes TakeBytes will give was
  // complete (its stop bit sampled), in order. Ask before TakeBytes, which
  // drops them with the bytes.
  std::vector<std::uint64_t> TakeCycles();
  std::uint64_t framing_errors() const { return framing_errors_; }

 private:
  void SampleUntil(double clock);

  double bit_clocks_;        // oscillator clocks per bit at the terminal's rate
  bool level_ = true;
  bool in_frame_ = false;
  double frame_start_ = 0;   // in oscillator clocks
  int next_sample_ = 0;      // 0 the start bit, 1-8 the data, 9 the stop bit
  unsigned shift_ = 0;
  std::string received_;
  std::vector<std::uint64_t> received_cycles_;
  std::uint64_t framing_errors_ = 0;
};

}  // namespace mcs51
