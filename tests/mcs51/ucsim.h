// Drives the reference simulator s51 (ucsim 0.6.4) through its command
// console, so that the processor's tests can compare it with s51 instruction
// by instruction.
//
// s51 looks at its console only on a 100 ms tick while it is stopped, so
// every round trip costs up to 100 ms. The driver therefore queues: the
// setters, Reset(), SetPc() and Step() only append console commands, and
// QueueRead() reserves a place for a whole-state read; Flush() sends all of
// it in one go and answers every queued read. Read(), Xram() and Command()
// flush on their own. A failed command is reported by the Flush() that sent
// it.
//
// s51 echoes every input line, in pieces that may cut a line anywhere. The
// driver brackets each command line between two `expr` commands whose
// answers never occur in the input, and takes a command's output as what lies
// between them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mcs51test {

struct Snapshot {
  std::uint16_t pc = 0;  // s51's PC modulo 64 KB: a jump can leave it at 0x10000
  // Internal RAM as seen by indirect addressing. On the 8051 the upper half
  // does not exist and stays zero here (s51 keeps a single scratch byte for
  // those addresses).
  std::array<std::uint8_t, 256> iram{};
  // As the console reads them: for P0-P3 that is the level on the pins,
  // the latch ANDed with what SetPortPins() drives from outside.
  std::array<std::uint8_t, 128> sfr{};  // index = address - 0x80
  std::uint64_t cycles = 0;              // machine cycles since reset (12 clocks each)
  std::array<std::uint8_t, 4> port_latch{};  // what the program last wrote to P0-P3

  std::uint8_t Sfr(std::uint8_t address) const { return sfr[address - 0x80u]; }
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// What s51 prints when a run stops: where and why, and its own account of
// simulated against host time.
struct RunReport {
  std::uint16_t pc = 0;
  int stop_code = 0;           // s51's number for the reason, e.g. 104 for a breakpoint
  std::string stop_reason;     // e.g. "Breakpoint"
  std::uint64_t ticks = 0;     // oscillator clocks simulated by this run
  double simulated_seconds = 0;
  double host_seconds = 0;
  double rate = 0;             // simulated time over host time
};

class Ucsim {
 public:
  enum class Variant { k8051, k8052 };

  // Starts s51 with its console on a pair of pipes, clears internal and
  // external RAM and resets. Throws std::runtime_error if s51 cannot be
  // started or does not answer.
  explicit Ucsim(Variant variant, double crystal_hz = 11059200);
  ~Ucsim();  // ends s51 and reaps it
  Ucsim(const Ucsim&) = delete;
  Ucsim& operator=(const Ucsim&) = delete;

  static bool Available();  // s51 is on PATH

  Variant variant() const { return variant_; }

  // Loads an Intel HEX file into code memory; runs at once.
  void LoadHex(const std::string& path);

  // Queued: they reach s51 with the next flush.
  void SetCode(std::uint16_t address, std::span<const std::uint8_t> bytes);
  void Reset();  // hardware reset: SFRs, PC and the cycle count; RAM is kept
  void SetPc(std::uint16_t pc);
  // Internal RAM, addressed as by indirect addressing: 0x00-0xFF on the
  // 8052, 0x00-0x7F on the 8051. Any length in one console command.
  void SetIram(std::uint8_t address, std::span<const std::uint8_t> bytes);
  // As the console writes it: the SFR takes the value, and s51's peripherals
  // see a write (writing SBUF starts a transmission). s51 keeps PSW's parity
  // bit as written until A is next written.
  void SetSfr(std::uint8_t address, std::uint8_t value);
  void SetXram(std::uint16_t address, std::span<const std::uint8_t> bytes);
  // The level the outside world drives on a port's pins (port 0-3); a pin
  // reads low if either its latch or the outside drives it low.
  void SetPortPins(int port, std::uint8_t pins);
  // One instruction. If an interrupt is accepted after it, the same step
  // also makes the call to the vector (PC is then the vector); the handler's
  // first instruction is the next step.
  void Step();

  // Reserves a whole-state read at this point of the queue; the number is
  // its index in what the next Flush() returns.
  std::size_t QueueRead();
  // Sends everything queued and returns the queued reads in order.
  std::vector<Snapshot> Flush();

  // Flushes, then reads.
  Snapshot Read();
  std::uint8_t Xram(std::uint16_t address);
  std::vector<std::uint8_t> Xram(std::uint16_t address, std::size_t length);

  // Runs from the current PC until PC reaches stop_at, and returns s51's
  // account of the run. Gives up after timeout_seconds of host time.
  RunReport Run(std::uint16_t stop_at, double timeout_seconds = 60);

  // One raw console line (commands may be joined by ';'), after a flush.
  // Returns its output without s51's echo of the input. The output of a
  // command that starts the simulation (step) comes after the line's own
  // output and is included.
  std::string Command(const std::string& line);

 private:
  enum class Kind { kQuiet, kSfr, kStep, kRead, kXram, kRaw };
  struct Pending {
    std::string line;
    Kind kind;
    unsigned address = 0;          // start of an external RAM read
    std::size_t length = 0;        // and its length
    std::uint8_t latch_ports = 0;  // ports whose latches a state read asks for
  };
  struct Reply {
    std::vector<Snapshot> reads;
    std::vector<std::vector<std::uint8_t>> xram;
    std::string raw;
  };

  void Queue(std::string line, Kind kind);
  Reply Exchange();
  std::string Marker(std::uint32_t serial) const;
  void WriteAndCollect(const std::string& payload, const std::string& last_marker, double idle_limit);
  void ReadSome(int timeout_ms);
  void Fail(const std::string& what);
  void Stop();
  Snapshot ParseRead(const std::string& text, const std::string& line, std::uint8_t latch_ports) const;
  void CheckQuiet(const std::string& text, const std::string& line) const;

  Variant variant_;
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  bool broken_ = false;
  std::uint32_t serial_ = 0;
  std::string output_;  // what s51 printed and was not yet matched
  std::vector<Pending> queue_;
  std::size_t reads_queued_ = 0;
  // The outside levels given to the ports' pins. While a port's are all
  // high its pins show its latch; otherwise a read asks for the latch too.
  std::array<std::uint8_t, 4> pins_{0xff, 0xff, 0xff, 0xff};
};

}  // namespace mcs51test
