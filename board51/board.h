#pragma once
// The display board with the learner's program on its 8051: the four-digit
// display on P0 and P2, eight LEDs on P1, four keys on P3.2-P3.5 and a
// terminal on the serial port. Pure logic: time is counted in machine
// cycles, and the window says how many pass.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "mcs51/cpu.h"
#include "mcs51/serial_terminal.h"
#include "radixcore/bytetext.h"

namespace board51 {

// How the display hangs on the ports. Both light a segment and power a
// digit at 0, as a common-anode display behind PNP transistors wants.
enum class Wiring {
  // The display demo's own board: P0.7 E, P0.6 D, P0.5 DP, P0.4 C, P0.3 G,
  // P0.2 A, P0.1 F, P0.0 B; P2.6 LED1, P2.5 LED2, P2.4 LED3, P2.7 LED4.
  kDemoBoard,
  // Many textbooks' boards: segments a-g and dp on P0.0-P0.7, P2.0-P2.3
  // powering LED1-LED4.
  kInOrder,
};

inline constexpr int kDigits = 4;
inline constexpr int kSegments = 8;  // A, B, C, D, E, F, G, DP
inline constexpr int kSegmentLamps = kDigits * kSegments;
inline constexpr int kLeds = 8;      // P1.0 … P1.7
inline constexpr int kKeys = 4;      // P3.2 … P3.5

inline constexpr double kDefaultCrystalHz = 11059200;
inline constexpr double kDefaultBaud = 9600;

// What a lamp showed over a frame: the share of its time it was lit.
struct Frame {
  std::array<double, kSegmentLamps> segments{};  // digit-major: A1 … DP1, A2 …
  std::array<double, kLeds> leds{};
};

class Board : private mcs51::PortListener {
 public:
  Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Puts an Intel HEX file's program in the chip's code memory in place of
  // the one there, and resets. A faulty file changes nothing; the reader's
  // message says what is wrong.
  struct Loaded {
    bool ok = false;
    ByteText message;        // the fault, when not ok
    std::size_t bytes = 0;   // the program's size, when ok
  };
  Loaded Load(std::string_view file);
  bool has_program() const { return has_program_; }

  // The reset key: the program starts again; RAM keeps what it held.
  void Reset();

  void SetCrystal(double hz);
  double crystal() const { return crystal_hz_; }
  // The terminal's rate, for what it hears and what it sends.
  void SetBaud(double baud);
  double baud() const { return baud_; }
  void SetWiring(Wiring wiring);
  Wiring wiring() const { return wiring_; }

  // Runs at least `cycles` machine cycles, or until the program stops.
  // Returns the cycles that passed.
  std::uint64_t Run(std::uint64_t cycles);
  // One instruction (or interrupt call). Returns its cycles, 0 once stopped.
  int Step();
  bool halted() const { return cpu_.halt() != mcs51::Halt::kNone; }
  double CyclesPerSecond() const { return crystal_hz_ / 12; }

  // A key held down (key 0 is K1 on P3.2) or let go.
  void SetKey(int key, bool held);
  bool key(int key) const { return keys_[static_cast<std::size_t>(key)]; }

  // Text typed at the terminal, sent on RXD at the terminal's rate, one
  // byte after another with a stop bit between.
  void Send(std::string_view bytes);
  std::size_t sending() const { return tx_queue_.size() + (tx_bit_ >= 0 ? 1 : 0); }
  // The bytes the terminal heard on TXD since the last call.
  std::string TakeReceived();

  // The lamps over the cycles since the last call: each lamp's share of
  // them it was lit. With no cycle between (a paused board), each shows as
  // it stands now: 1 or 0.
  Frame TakeFrame();

  const mcs51::Cpu& cpu() const { return cpu_; }
  // The next instruction in the usual mnemonics.
  std::string NextInstruction() const;
  // Simulated seconds since the reset.
  double seconds() const { return static_cast<double>(cpu_.cycles()) / CyclesPerSecond(); }

 private:
  void OnPortLatch(std::uint64_t cycle, int port, std::uint8_t latch) override;
  void OnTxd(std::uint64_t cycle, bool level) override;

  std::uint32_t LitSegments(std::uint8_t p0, std::uint8_t p2) const;
  // Counts the lit lamps' time up to `cycle` and starts from the ports now.
  void Account(std::uint64_t cycle);
  void RestartFrame();
  void RestartTerminal();
  // The RXD line: the next level change of the byte going out.
  std::uint64_t NextTxEdge() const;
  void TxEdgesUpTo(std::uint64_t cycle);

  mcs51::Cpu cpu_;
  bool has_program_ = false;
  double crystal_hz_ = kDefaultCrystalHz;
  double baud_ = kDefaultBaud;
  Wiring wiring_ = Wiring::kDemoBoard;
  std::array<bool, kKeys> keys_{};

  mcs51::SerialTerminal terminal_;
  std::string received_;

  // Sending: the byte on the line, its next bit (0 start, 1-8 data, 9 stop,
  // -1 none) and the cycle its frame began, in oscillator clocks.
  std::deque<std::uint8_t> tx_queue_;
  int tx_bit_ = -1;
  unsigned tx_byte_ = 0;
  double tx_start_ = 0;
  double tx_free_at_ = 0;  // when the last stop bit ended

  // The frame's accounting: lit cycles per lamp since the frame began.
  std::uint64_t frame_start_ = 0;
  std::uint64_t accounted_to_ = 0;
  std::uint32_t segments_lit_ = 0;  // bit n: lamp n
  std::uint8_t leds_lit_ = 0;
  std::array<std::uint64_t, kSegmentLamps> segment_cycles_{};
  std::array<std::uint64_t, kLeds> led_cycles_{};
};

}  // namespace board51
