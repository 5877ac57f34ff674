#pragma once
// The display board with the learner's program on its 8051, as a value: the
// processor, the four-digit display on P0 and P2, eight LEDs on P1, four keys
// on P3.2-P3.5 and a terminal on the serial port, with everything they hold.
// Given the same inputs at the same cycles it does the same thing, and a
// copy of it is a snapshot to go back to. Pure logic: time is counted in
// machine cycles.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mcs51/cpu.h"
#include "mcs51/serial_terminal.h"
#include "mcs51/warnings.h"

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

// The digits a P2 value powers on the wiring (bit 0 LED1 … bit 3 LED4).
std::uint8_t DigitsPowered(std::uint8_t p2, Wiring wiring);

inline constexpr int kDigits = 4;
inline constexpr int kSegments = 8;  // A, B, C, D, E, F, G, DP
inline constexpr int kSegmentLamps = kDigits * kSegments;
inline constexpr int kLeds = 8;      // P1.0 … P1.7
inline constexpr int kKeys = 4;      // P3.2 … P3.5
inline constexpr int kLamps = kSegmentLamps + kLeds;

inline constexpr double kDefaultCrystalHz = 11059200;
inline constexpr double kDefaultBaud = 9600;

// What a lamp showed over a stretch of time: the share of it it was lit.
struct Frame {
  std::array<double, kSegmentLamps> segments{};  // digit-major: A1 … DP1, A2 …
  std::array<double, kLeds> leds{};
  bool operator==(const Frame&) const = default;
};

// Something the learner does to the board, as the board's history keeps it
// to do again: a key, a line typed at the terminal, a setting, a reset, a
// byte written by the debugger, the terminal cleared.
struct Input {
  enum class Kind { kKey, kSend, kCrystal, kBaud, kWiring, kVariant, kReset, kIram, kSfr, kXram, kClearTerminal };
  Kind kind = Kind::kReset;
  int index = 0;       // kKey: the key (0 is K1); kIram, kSfr, kXram: the address
  int value = 0;       // kKey: 1 held, 0 let go; kWiring, kVariant: the choice; kIram…: the byte
  double number = 0;   // kCrystal: hertz; kBaud: bits a second
  std::string bytes{}; // kSend
};

// A byte the terminal heard, at the board's time it was complete.
struct Heard {
  std::uint64_t time = 0;
  char byte = 0;
};

class Machine : private mcs51::PortListener {
 public:
  Machine();
  // A copy is the board as it stands; its processor reports to the copy.
  Machine(const Machine& other);
  Machine& operator=(const Machine& other);

  // Puts a program in code memory in place of the one there, clears RAM as
  // a power-on does, and resets. `loaded`: the addresses the program wrote.
  void LoadProgram(const std::array<std::uint8_t, mcs51::Cpu::kCodeSize>& bytes,
                   std::shared_ptr<const mcs51::Cpu::LoadedMap> loaded);
  bool has_program() const { return s_.has_program; }

  // The learner's input, now.
  void Apply(const Input& input);

  // Runs at least `cycles` machine cycles, or until the program stops or
  // the watch or a warning stops it; with no watch, only the end of the
  // program or a warning. Returns the cycles that passed.
  std::uint64_t Run(std::uint64_t cycles, const mcs51::Watch* watch, mcs51::WatchHit* hit);
  // One instruction (or interrupt call, or idle cycle). Returns its cycles,
  // 0 once stopped.
  int Step();
  bool halted() const { return s_.cpu.halt() != mcs51::Halt::kNone; }

  // The board's own clock: machine cycles since the program was loaded,
  // which a reset does not set back.
  std::uint64_t time() const { return s_.epoch + s_.cpu.cycles(); }
  double CyclesPerSecond() const { return s_.crystal_hz / 12; }
  // Simulated seconds since the reset, each stretch at the crystal it ran on.
  double seconds() const;

  double crystal() const { return s_.crystal_hz; }
  double baud() const { return s_.baud; }
  Wiring wiring() const { return s_.wiring; }
  mcs51::Variant variant() const { return s_.cpu.variant(); }
  bool key(int key) const { return s_.keys[static_cast<std::size_t>(key)]; }
  // Bytes typed at the terminal still going out on RXD.
  std::size_t sending() const { return s_.tx_queue.size() + (s_.tx_bit >= 0 ? 1 : 0); }

  // The bytes the terminal heard since the last call, with their times.
  std::vector<Heard> TakeHeard();
  // The warnings since the last call.
  std::vector<mcs51::Warning> TakeWarnings() { return s_.warnings.Take(); }
  mcs51::TeachingWatcher& warnings() { return s_.warnings; }

  // The lamps over the cycles since the last call: each lamp's share of
  // them it was lit. With no cycle between, each shows as it stands now.
  Frame TakeFrame();
  // The lamps as an eye would have seen them at this moment: each one's
  // share of the last sixtieth of a second of the board's time (at least a
  // fifth of it more, at most), as far back as the last reset or setting
  // that changes what the lamps mean.
  Frame SeenFrame() const;

  const mcs51::Cpu& cpu() const { return s_.cpu; }

 private:
  void OnPortLatch(std::uint64_t cycle, int port, std::uint8_t latch) override;
  void OnTxd(std::uint64_t cycle, bool level) override;
  void Rewire();
  void Reset();
  void SetCrystal(double hz);
  void RestartTerminal();
  void TakeTerminalBytes();
  std::uint32_t LitSegments(std::uint8_t p0, std::uint8_t p2) const;
  std::uint64_t LitLamps() const;  // bit n: lamp n, segments first
  // Counts the lit lamps' time up to the processor's `cycle` and starts from
  // the ports now.
  void Account(std::uint64_t cycle);
  void RestartLamps();
  std::uint64_t NextTxEdge() const;
  void TxEdgesUpTo(std::uint64_t cycle);

  // Everything the board holds, copied whole by a snapshot.
  static constexpr int kBuckets = 5;
  struct State {
    mcs51::Cpu cpu;
    mcs51::TeachingWatcher warnings;
    bool has_program = false;
    std::uint64_t epoch = 0;          // the board's time at the last reset
    double crystal_hz = kDefaultCrystalHz;
    double baud = kDefaultBaud;
    Wiring wiring = Wiring::kDemoBoard;
    std::array<bool, kKeys> keys{};
    double seconds_base = 0;          // the seconds up to cycles_base
    std::uint64_t cycles_base = 0;    // the processor's cycle of the last change of crystal

    mcs51::SerialTerminal terminal{kDefaultCrystalHz, kDefaultBaud};
    std::vector<Heard> heard;

    // Sending: the byte on the line, its next bit (0 start, 1-8 data, 9 stop,
    // -1 none) and the cycle its frame began, in oscillator clocks.
    std::deque<std::uint8_t> tx_queue;
    int tx_bit = -1;
    unsigned tx_byte = 0;
    double tx_start = 0;
    double tx_free_at = 0;  // when the last stop bit ended

    // The lamps' time, in the processor's cycles, counted twice: per frame
    // the window asks for (TakeFrame), and in a ring of buckets a quarter of a
    // sixtieth of a second long, for SeenFrame.
    std::uint64_t lit = 0;             // the lamps lit now
    std::uint64_t accounted_to = 0;
    std::uint64_t frame_start = 0;
    std::array<std::uint64_t, kLamps> frame_cycles{};
    std::uint64_t bucket_length = 1;
    std::uint64_t lamps_since = 0;     // where the buckets' counting began
    std::uint64_t bucket_index = 0;    // the bucket counted last
    std::array<std::array<std::uint32_t, kLamps>, kBuckets> buckets{};
  };
  State s_;
};

}  // namespace board51
