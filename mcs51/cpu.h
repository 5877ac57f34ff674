#pragma once
// The 8051 (and, as an option, the 8052) as a learner's program sees it:
// every instruction with its flags and machine cycles, the memories, the four
// ports as latches and pins, timers 0 and 1 (and 2), the serial port, the
// interrupt system and the power modes. Pure: no clock of its own and no I/O.
// The caller says how many machine cycles to run; the board on the other side
// drives input pins and hears about port writes and the TXD line.
//
// Time is counted in machine cycles of 12 oscillator clocks. Within an
// instruction every effect happens at once; the timers and the serial port
// then count the instruction's cycles, and the interrupt system looks for a
// request at the boundary after it.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mcs51/sfr.h"
#include "radixcore/bytetext.h"

namespace mcs51 {

enum class Variant { k8051, k8052 };

// The board's side of the chip. The core calls these during Run and Step,
// with the machine cycle at which each change happens.
class PortListener {
 public:
  virtual ~PortListener() = default;
  // A write that changed a port's latch (port 0-3).
  virtual void OnPortLatch(std::uint64_t cycle, int port, std::uint8_t latch) = 0;
  // The level of the TXD pin (P3.1) changed: the serial port shifting a bit
  // out, or the program driving the pin itself.
  virtual void OnTxd(std::uint64_t cycle, bool level) = 0;
};

class Cpu;

// A teacher looking over the learner's shoulder: told of the moments where
// a learner's program typically goes wrong. Each is called on a path the
// core takes rarely, so that watching costs nothing while the program runs
// as it should. `at` is the address of the instruction being executed.
// Each returns true to end the run under way at the next instruction
// boundary.
class Watcher {
 public:
  virtual ~Watcher() = default;
  // The hardware has called an interrupt vector: the return address is on
  // the stack, the PC at the vector. source: 0 INT0, 1 T0, 2 INT1, 3 T1,
  // 4 the serial port, 5 T2.
  virtual bool OnInterrupt(const Cpu& cpu, int source) = 0;
  // A RETI, or a RET while an interrupt is in progress, has returned: the
  // PC is the address it popped.
  virtual bool OnReturn(const Cpu& cpu, std::uint16_t at, bool reti) = 0;
  // An indirect read or write of 0x80-0xFF on the 8051, which has no RAM
  // there; stack: a push, pop, call or return.
  virtual bool OnMissingRam(const Cpu& cpu, std::uint16_t at, std::uint8_t address, bool write, bool stack) = 0;
  // A push or call moved SP past the top of internal RAM.
  virtual bool OnStackOverflow(const Cpu& cpu, std::uint16_t at) = 0;
  // An instruction was fetched from where no program was loaded
  // (set_loaded): the program ran away.
  virtual bool OnRunaway(const Cpu& cpu, std::uint16_t at) = 0;
  // SBUF was written while the byte before was still going out.
  virtual bool OnSbufBusy(const Cpu& cpu, std::uint16_t at) = 0;
};

// What a debugger asks a run to stop for: code breakpoints, writes to
// internal RAM or SFRs, changes of port pins. Kept by the caller and handed
// to RunWatched; the processor holds none of it.
struct Watch {
  std::vector<bool> code = std::vector<bool>(65536, false);  // by address
  // A write to an internal RAM address (0x00-0xFF as the indirect space
  // counts them; R0-R7 are 0x00-0x1F) or to an SFR (0x80-0xFF): the run
  // stops after an instruction that stores to it, or changes it otherwise
  // (A, B, PSW's flags, SP, DPTR and R0-R7 are changed in place).
  std::array<bool, 256> iram{};
  std::array<bool, 128> sfr{};
  std::array<std::uint8_t, 4> pins{};  // per port: the pins whose change stops
  bool any_code = false;
  bool any_write = false;
  bool any_pins = false;
  // Stop after the RET or RETI that leaves the routine the run started in:
  // calls and interrupt calls made on the way are followed to their
  // returns, counted in *depth (0 at the start), which goes on from one run
  // to the next.
  bool returns = false;
  int* depth = nullptr;
};

// Why RunWatched stopped early.
struct WatchHit {
  enum class Kind { kNone, kCode, kWrite, kPins, kRequested, kReturned };
  Kind kind = Kind::kNone;
  std::uint16_t at = 0;       // the breakpoint's address, or the instruction that wrote, changed or returned
  std::uint8_t address = 0;   // kWrite: the address written
  bool sfr = false;           // kWrite: an SFR, not internal RAM
  int port = 0;               // kPins
  std::uint8_t before = 0;    // kWrite: the value before; kPins: the pins before
  std::uint8_t after = 0;
};

enum class Halt {
  kNone,
  kReservedOpcode,  // 0xA5 was fetched; the program stops there
};

class Cpu {
 public:
  static constexpr std::size_t kCodeSize = 65536;

  explicit Cpu(Variant variant = Variant::k8051);
  // A copy is the whole chip as it stands, for a board that keeps snapshots
  // to go back to: code and external RAM are shared with the copy, in pages,
  // until one of the two writes them. The listener and watcher are the
  // copy's too.
  Cpu(const Cpu&) = default;
  Cpu& operator=(const Cpu&) = default;

  Variant variant() const { return variant_; }
  bool is8052() const { return variant_ == Variant::k8052; }
  // The other chip in the same socket: the upper 128 bytes of internal RAM
  // and timer 2 come or go. Call Reset after it.
  void set_variant(Variant variant) { variant_ = variant; }

  // Code memory: 64 KB, erased (0xFF) where nothing was loaded.
  void LoadCode(std::span<const std::uint8_t> image, std::uint16_t address = 0);
  void EraseCode();
  std::uint8_t code(std::uint16_t address) const { return code_->bytes[address]; }
  void set_code(std::uint16_t address, std::uint8_t value) { MutableCode()[address] = value; }
  // Which addresses the program loaded, for the watcher's runaway check;
  // nullptr (the default) checks nothing.
  using LoadedMap = std::vector<bool>;
  void set_loaded(std::shared_ptr<const LoadedMap> loaded) { loaded_ = std::move(loaded); }

  // A hardware reset: the SFRs take their reset values, the PC goes to 0,
  // internal and external RAM keep what they hold. The cycle count and the
  // serial lines start afresh.
  void Reset();
  // Internal and external RAM cleared, as a test or a fresh power-on wants them.
  void ClearRam();

  // One instruction, or the interrupt call the hardware makes at an
  // instruction boundary (each is a step of its own), or one machine cycle
  // when the processor is idle or powered down. Returns the machine cycles
  // it took; 0 once halted.
  int Step();
  // Runs until at least `cycles` more machine cycles have passed or the
  // program halts, or a watcher asked it to stop. Returns the cycles that
  // passed.
  std::uint64_t Run(std::uint64_t cycles);
  // The same, stopping also at the first instruction boundary where the
  // watch holds: before executing at a code breakpoint, after an instruction
  // that wrote a watched address or changed a watched pin. `hit` says which.
  std::uint64_t RunWatched(std::uint64_t cycles, const Watch& watch, WatchHit& hit);

  // The watcher told of the program's typical mistakes; nullptr for none.
  void set_watcher(Watcher* watcher) { watcher_ = watcher; }
  // Ends the Run under way at the next instruction boundary.
  void RequestStop() {
    stop_requested_ = true;
    maybe_request_ = true;
  }
  // The interrupt levels in progress: bit 0 low priority, bit 1 high.
  std::uint8_t interrupts_in_progress() const { return in_progress_; }
  // Where the program last set SP itself (0x07 after a reset): the stack
  // grows from the byte above it.
  std::uint8_t stack_base() const { return stack_base_; }
  // Whether the serial port is still shifting out a byte written to SBUF
  // (its stop bit not yet begun).
  bool sending() const;

  // Whether the last Step was the hardware's call to an interrupt vector.
  bool stepped_into_interrupt() const { return stepped_into_interrupt_; }

  Halt halt() const { return halt_; }
  std::uint16_t halt_address() const { return halt_address_; }
  // The halt in words, for a status line or a terminal; empty while running.
  ByteText HaltMessage() const;

  // ---- The state, for display and tests.
  std::uint64_t cycles() const { return cycles_; }
  // Instructions executed since reset (interrupt calls not counted).
  std::uint64_t instructions() const { return instructions_; }
  std::uint16_t pc() const { return pc_; }
  void set_pc(std::uint16_t pc) { pc_ = pc; }
  std::uint8_t acc() const { return sfr_[sfr::kAcc - 0x80]; }
  std::uint8_t b() const { return sfr_[sfr::kB - 0x80]; }
  std::uint8_t psw() const;  // with the parity bit of ACC
  std::uint8_t sp() const { return sfr_[sfr::kSp - 0x80]; }
  std::uint16_t dptr() const { return static_cast<std::uint16_t>(sfr_[sfr::kDph - 0x80] << 8 | sfr_[sfr::kDpl - 0x80]); }
  std::uint8_t r(int n) const { return iram_[(sfr_[sfr::kPsw - 0x80] & 0x18) + (n & 7)]; }
  // Internal RAM by its indirect address (0x00-0xFF; 0x80 up on the 8052 only).
  std::uint8_t iram(std::uint8_t address) const { return iram_[address]; }
  void set_iram(std::uint8_t address, std::uint8_t value) { iram_[address] = value; }
  // An SFR as stored (ports give their latches), 0x80-0xFF; PSW with parity.
  std::uint8_t sfr(std::uint8_t address) const;
  // Sets an SFR as stored, with no side effect (for tests and state loading).
  void set_sfr(std::uint8_t address, std::uint8_t value);
  std::uint8_t xram(std::uint16_t address) const { return (*xram_[address >> 8])[address & 0xFF]; }
  // Which copy of a 256-byte page of external RAM this chip holds: the same
  // for two chips that share it.
  const void* xram_page(int page) const { return xram_[static_cast<std::size_t>(page & 0xFF)].get(); }
  // The 256 bytes of external RAM from page × 256, as they stand.
  std::span<const std::uint8_t, 256> xram_page_bytes(int page) const { return *xram_[static_cast<std::size_t>(page & 0xFF)]; }
  void set_xram(std::uint16_t address, std::uint8_t value) { XramByte(address) = value; }
  bool idle() const { return idle_; }
  bool powered_down() const { return power_down_; }

  // ---- The board's side.
  void set_listener(PortListener* listener) { listener_ = listener; }
  // Something outside pulls a pin low (a key) or lets it go. A pin reads low
  // when its latch is 0 or when it is pulled low.
  void SetPinPulledLow(int port, int bit, bool low);
  // The level of a port's pins as the outside sees them.
  std::uint8_t PortPins(int port) const;
  std::uint8_t PortLatch(int port) const { return sfr_[PortAddress(port) - 0x80]; }
  // Bytes a terminal sends: put on RXD (P3.0), one after another, at the
  // bit times of the program's own baud rate once its receiver is enabled.
  void SendToRxd(std::span<const std::uint8_t> bytes);
  std::size_t rxd_pending() const { return rxd_queue_.size(); }
  // The level the core drives on TXD (P3.1).
  bool txd() const { return (PortPins(3) & 0x02) != 0; }

 private:
  static std::uint8_t PortAddress(int port) { return static_cast<std::uint8_t>(0x80 + 0x10 * (port & 3)); }

  // Memory access as the instructions make it.
  std::uint8_t ReadDirect(std::uint8_t address);       // ports read their pins
  std::uint8_t ReadDirectLatch(std::uint8_t address);  // read-modify-write: ports read their latches
  void WriteDirect(std::uint8_t address, std::uint8_t value);
  std::uint8_t ReadSfr(std::uint8_t address);
  void WriteSfr(std::uint8_t address, std::uint8_t value);
  // stack: a push, pop, call or return, for the watcher's words.
  std::uint8_t ReadIndirect(std::uint8_t address, bool stack = false);
  void WriteIndirect(std::uint8_t address, std::uint8_t value, bool stack = false);
  bool ReadBit(std::uint8_t bit);             // ports read their pins
  bool ReadBitLatch(std::uint8_t bit);        // read-modify-write
  void WriteBit(std::uint8_t bit, bool value);
  void Push(std::uint8_t value);
  std::uint8_t Pop();
  std::uint8_t& Reg(int n) { return iram_[(sfr_[sfr::kPsw - 0x80] & 0x18) + n]; }
  std::uint8_t& Acc() { return sfr_[sfr::kAcc - 0x80]; }
  std::uint8_t& Psw() { return sfr_[sfr::kPsw - 0x80]; }
  std::uint8_t& SfrRef(std::uint8_t address) { return sfr_[address - 0x80]; }
  bool Carry() { return (Psw() & kCy) != 0; }
  void SetCarry(bool c) { Psw() = static_cast<std::uint8_t>(c ? (Psw() | kCy) : (Psw() & ~kCy)); }
  void Add(std::uint8_t operand, bool carry_in);
  void Subb(std::uint8_t operand);
  std::uint8_t Fetch() { return code_->bytes[pc_++]; }
  std::uint8_t* MutableCode();
  std::uint8_t& XramByte(std::uint16_t address);
  template <bool kWatched>
  std::uint64_t RunLoop(std::uint64_t cycles, const Watch* watch, WatchHit* hit);
  // A write the watch asks about, through the memory paths.
  void NoteWrite(std::uint8_t address, bool sfr);
  bool StackOverflows(std::uint8_t sp) const { return is8052() ? sp == 0 : sp >= 0x80; }
  // A watcher's answer: true ends the run at the next boundary.
  void Heed(bool stop) {
    if (stop) RequestStop();
  }
  void RelativeJump(std::uint8_t offset) { pc_ = static_cast<std::uint16_t>(pc_ + static_cast<std::int8_t>(offset)); }

  // One instruction at the PC; returns its machine cycles.
  int Execute();
  // At an instruction boundary: takes the highest waiting interrupt the
  // priority rules allow. Returns true when it made the call.
  bool TakeInterrupt();
  // The timers and the serial port are brought up to date only when
  // something can be seen: at their next event (an overflow that sets a
  // flag, a serial bit), when the program reads or writes their registers
  // or a pin they watch, and when a Run or Step returns. Between events an
  // instruction costs them one comparison.
  void Tick(int n) {
    cycles_ += static_cast<std::uint64_t>(n);
    if (cycles_ >= next_event_) [[unlikely]] Catchup();
  }
  void Catchup();
  void Sync();
  void Replan() { next_event_ = 0; }
  void PlanNextEvent();
  // Counts the machine cycles [base, base + n) on the timers and the serial port.
  void Advance(std::uint64_t base, std::uint64_t n);
  void CountTimer(int timer, std::uint64_t base, std::uint64_t counts);
  void CountTimer2(std::uint64_t base, std::uint64_t counts, int per_cycle);
  // `count` overflows, the first `first` counts after base, then one every
  // `period` counts, at `per_cycle` counts a machine cycle.
  void TimerOverflows(int timer, std::uint64_t base, std::uint64_t first, std::uint64_t period, std::uint64_t count,
                      int per_cycle);
  std::uint64_t CountsToOverflow(int timer, std::uint64_t nth) const;
  bool SerialQuiet() const;
  bool RxQuiet() const;
  void SerialClock(std::uint64_t cycle, bool tx, bool rx, bool halved);
  void SerialSampleTick(std::uint64_t cycle, bool tx, bool rx);
  void TransmitBitBoundary(std::uint64_t cycle);
  void ReceiveSample(std::uint64_t cycle);
  void RxdLineTick(std::uint64_t cycle);
  void SerialModeZeroTick(std::uint64_t cycle);
  void StartTransmit(std::uint8_t value);
  void SetSerialPin(int bit, bool level, std::uint64_t cycle);
  // Pin levels changed (latch written, outside pulled, serial line moved):
  // edges on INT0/INT1, T0/T1 and T2EX, and the TXD report.
  void PinsChanged(std::uint64_t cycle);

  struct CodeMemory {
    std::array<std::uint8_t, kCodeSize> bytes;
  };
  using XramPage = std::array<std::uint8_t, 256>;

  Variant variant_;
  // Shared with copies until written (MutableCode, XramByte).
  std::shared_ptr<CodeMemory> code_;
  std::array<std::shared_ptr<XramPage>, 256> xram_;
  std::shared_ptr<const LoadedMap> loaded_;
  std::array<std::uint8_t, 256> iram_{};
  std::array<std::uint8_t, 128> sfr_{};
  std::uint16_t pc_ = 0;
  std::uint64_t cycles_ = 0;
  std::uint64_t instructions_ = 0;

  // Interrupts: the levels in progress (bit 0 low, bit 1 high), and a
  // boundary where none may be taken (after RETI or a write to IE or IP).
  std::uint8_t in_progress_ = 0;
  bool hold_interrupts_ = false;
  // Something changed that may make an interrupt due: a flag set, IE or IP
  // written, a RETI. Clear while the boundaries have nothing to look at.
  bool maybe_request_ = true;
  bool stepped_into_interrupt_ = false;
  bool idle_ = false;
  bool power_down_ = false;
  Halt halt_ = Halt::kNone;
  std::uint16_t halt_address_ = 0;

  // Ports: what the outside pulls low, and the serial port's own outputs on
  // P3.0 (mode 0 data) and P3.1 (TXD).
  std::array<std::uint8_t, 4> pulled_low_{};
  std::uint8_t serial_p3_ = 0xFF;
  std::uint8_t last_p3_pins_ = 0xFF;
  std::uint8_t last_p1_pins_ = 0xFF;

  // The timers and the serial port have counted up to synced_; the next
  // cycle at which they must be looked at is next_event_.
  std::uint64_t synced_ = 0;
  std::uint64_t next_event_ = 0;
  bool rx_edge_pending_ = false;  // RXD fell while the receiver waits

  // The serial port. The 16-times sample clocks of transmit and receive
  // (one each, since timer 2 may clock them apart), the frames in flight.
  bool t1_half_ = false;  // SMOD clear: timer 1's overflows halved
  std::uint8_t tx_div16_ = 0, rx_div16_ = 0, rx_votes_ = 0;
  bool tx_requested_ = false;
  int tx_bit_ = -1;            // -1: idle; 0: start bit; 1-8: data; 9: ninth bit; 10: stop
  std::uint16_t tx_shift_ = 0; // data bits, then the ninth
  int rx_bit_ = -1;            // -1: idle, looking for a start bit
  std::uint16_t rx_shift_ = 0;
  bool rx_last_level_ = true;
  int mode0_count_ = -1;       // mode 0: machine cycles into the shift
  bool mode0_receiving_ = false;
  std::uint8_t mode0_shift_ = 0;

  // A terminal's bytes on RXD: the frame in flight, bit by bit, at the
  // program's own sample clock.
  std::deque<std::uint8_t> rxd_queue_;
  int rxd_bit_ = -1;
  std::uint8_t rxd_div16_ = 0;
  bool rxd_level_ = true;

  PortListener* listener_ = nullptr;
  Watcher* watcher_ = nullptr;
  bool stop_requested_ = false;
  std::uint16_t insn_at_ = 0;     // the instruction being executed, for the watcher
  std::uint8_t stack_base_ = 0x07;
  // A watched run's write watch and the first hit it found.
  const Watch* write_watch_ = nullptr;
  WatchHit* write_hit_ = nullptr;
};

}  // namespace mcs51
