// The processor: memory access as each instruction makes it, the
// instructions themselves, and the interrupt system. The timers and the
// serial port are in peripherals.cpp.
#include "mcs51/cpu.h"

#include <algorithm>
#include <bit>

#include "mcs51/opcodes.h"

namespace mcs51 {

namespace {

bool Parity(std::uint8_t value) { return (std::popcount(value) & 1) != 0; }

constexpr std::uint16_t kVectors[6] = {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B};

}  // namespace

namespace {
// External RAM as a chip powers up here: every page the one page of zeros,
// until written.
const std::shared_ptr<std::array<std::uint8_t, 256>>& ZeroPage() {
  static const auto page = std::make_shared<std::array<std::uint8_t, 256>>();
  return page;
}
}  // namespace

Cpu::Cpu(Variant variant) : variant_(variant), code_(std::make_shared<CodeMemory>()) {
  code_->bytes.fill(0xFF);
  xram_.fill(ZeroPage());
  Reset();
}

std::uint8_t* Cpu::MutableCode() {
  if (code_.use_count() > 1) code_ = std::make_shared<CodeMemory>(*code_);
  return code_->bytes.data();
}

std::uint8_t& Cpu::XramByte(std::uint16_t address) {
  std::shared_ptr<XramPage>& page = xram_[address >> 8];
  if (page.use_count() > 1) page = std::make_shared<XramPage>(*page);
  return (*page)[address & 0xFF];
}

void Cpu::LoadCode(std::span<const std::uint8_t> image, std::uint16_t address) {
  std::uint8_t* code = MutableCode();
  for (std::size_t i = 0; i < image.size() && address + i < kCodeSize; ++i) code[address + i] = image[i];
}

void Cpu::EraseCode() { std::fill_n(MutableCode(), kCodeSize, std::uint8_t{0xFF}); }

void Cpu::ClearRam() {
  iram_.fill(0);
  xram_.fill(ZeroPage());
}

void Cpu::Reset() {
  sfr_.fill(0);
  for (int port = 0; port < 4; ++port) SfrRef(PortAddress(port)) = 0xFF;
  SfrRef(sfr::kSp) = 0x07;
  pc_ = 0;
  cycles_ = 0;
  instructions_ = 0;
  in_progress_ = 0;
  hold_interrupts_ = false;
  maybe_request_ = true;
  idle_ = power_down_ = false;
  halt_ = Halt::kNone;
  halt_address_ = 0;
  stop_requested_ = false;
  stack_base_ = 0x07;
  serial_p3_ = 0xFF;
  t1_half_ = false;
  tx_div16_ = rx_div16_ = rx_votes_ = 0;
  tx_requested_ = false;
  tx_bit_ = rx_bit_ = -1;
  tx_shift_ = rx_shift_ = 0;
  rx_last_level_ = true;
  mode0_count_ = -1;
  mode0_receiving_ = false;
  mode0_shift_ = 0;
  rxd_queue_.clear();
  rxd_bit_ = -1;
  rxd_div16_ = 0;
  rxd_level_ = true;
  last_p3_pins_ = PortPins(3);
  last_p1_pins_ = PortPins(1);
  synced_ = 0;
  rx_edge_pending_ = false;
  Replan();
}

ByteText Cpu::HaltMessage() const {
  if (halt_ != Halt::kReservedOpcode) return {};
  static const char kDigits[] = "0123456789ABCDEF";
  std::string address = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) address += kDigits[(halt_address_ >> shift) & 0xF];
  return "程序停止：地址 "_gbk + address + " 处是保留的操作码 0xA5"_gbk;
}

std::uint8_t Cpu::psw() const {
  const std::uint8_t stored = sfr_[sfr::kPsw - 0x80];
  return static_cast<std::uint8_t>((stored & ~kParity) | (Parity(acc()) ? kParity : 0));
}

std::uint8_t Cpu::sfr(std::uint8_t address) const {
  if (address < 0x80) return 0;
  if (address == sfr::kPsw) return psw();
  return sfr_[address - 0x80];
}

void Cpu::set_sfr(std::uint8_t address, std::uint8_t value) {
  if (address < 0x80) return;
  Sync();
  sfr_[address - 0x80] = value;
  maybe_request_ = true;
  // Pins and request flags follow at once, as on the chip: a port set low
  // is an edge on its pin, a level-triggered request follows its pin.
  if (address == sfr::kP3 || address == sfr::kP1 || address == sfr::kTcon) PinsChanged(cycles_);
  Replan();
}

std::uint8_t Cpu::PortPins(int port) const {
  port &= 3;
  std::uint8_t pins = static_cast<std::uint8_t>(sfr_[PortAddress(port) - 0x80] & ~pulled_low_[port]);
  if (port == 3) pins = static_cast<std::uint8_t>(pins & serial_p3_ & (rxd_level_ ? 0xFF : 0xFE));
  return pins;
}

void Cpu::SetPinPulledLow(int port, int bit, bool low) {
  port &= 3;
  const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
  Sync();
  pulled_low_[port] = static_cast<std::uint8_t>(low ? (pulled_low_[port] | mask) : (pulled_low_[port] & ~mask));
  PinsChanged(cycles_);
  Replan();
}

void Cpu::SendToRxd(std::span<const std::uint8_t> bytes) {
  rxd_queue_.insert(rxd_queue_.end(), bytes.begin(), bytes.end());
  Replan();
}

// ---- Memory as the instructions see it.

namespace {
// The counting registers of the timers, which are brought up to date when
// the program reads or writes them.
bool IsTimerCount(std::uint8_t address) {
  return (address >= sfr::kTl0 && address <= sfr::kTh1) || address == sfr::kTl2 || address == sfr::kTh2;
}
}  // namespace

std::uint8_t Cpu::ReadSfr(std::uint8_t address) {
  switch (address) {
    case sfr::kP0: return PortPins(0);
    case sfr::kP1: return PortPins(1);
    case sfr::kP2: return PortPins(2);
    case sfr::kP3: return PortPins(3);
    case sfr::kPsw: return psw();
    default:
      if (IsTimerCount(address)) Sync();
      return SfrRef(address);
  }
}

std::uint8_t Cpu::ReadDirect(std::uint8_t address) { return address < 0x80 ? iram_[address] : ReadSfr(address); }

std::uint8_t Cpu::ReadDirectLatch(std::uint8_t address) {
  if (address < 0x80) return iram_[address];
  if (IsTimerCount(address)) Sync();
  return address == sfr::kPsw ? psw() : SfrRef(address);
}

void Cpu::NoteWrite(std::uint8_t address, bool sfr) {
  if (write_hit_->kind != WatchHit::Kind::kNone) return;
  if (!(sfr ? write_watch_->sfr[address - 0x80] : write_watch_->iram[address])) return;
  write_hit_->kind = WatchHit::Kind::kWrite;
  write_hit_->at = insn_at_;
  write_hit_->address = address;
  write_hit_->sfr = sfr;
  write_hit_->before = sfr ? Cpu::sfr(address) : iram_[address];
}

void Cpu::WriteDirect(std::uint8_t address, std::uint8_t value) {
  if (write_watch_) [[unlikely]] NoteWrite(address, address >= 0x80);
  if (address < 0x80) {
    iram_[address] = value;
  } else {
    WriteSfr(address, value);
  }
}

void Cpu::WriteSfr(std::uint8_t address, std::uint8_t value) {
  std::uint8_t& stored = SfrRef(address);
  switch (address) {
    case sfr::kP0:
    case sfr::kP2:
      if (stored != value) {
        stored = value;
        if (listener_) listener_->OnPortLatch(cycles_, (address - 0x80) >> 4, value);
      }
      return;
    case sfr::kP1:
    case sfr::kP3:
      if (stored != value) {
        Sync();  // the timers count up to the moment their pins change
        stored = value;
        if (listener_) listener_->OnPortLatch(cycles_, (address - 0x80) >> 4, value);
        PinsChanged(cycles_);
        Replan();
      }
      return;
    case sfr::kIe:
    case sfr::kIp:
      stored = value;
      hold_interrupts_ = true;
      maybe_request_ = true;
      return;
    case sfr::kSbuf:
      Sync();
      if (watcher_ && sending()) Heed(watcher_->OnSbufBusy(*this, insn_at_));
      StartTransmit(value);
      Replan();
      return;
    case sfr::kPcon:
      Sync();
      stored = value;
      if (value & kPd) {
        power_down_ = true;
      } else if (value & kIdl) {
        idle_ = true;
      }
      Replan();
      return;
    case sfr::kScon: {
      Sync();
      const std::uint8_t before = stored;
      stored = value;
      // Mode 0 receives as soon as REN is set with RI clear.
      if ((value & (kSm0 | kSm1)) == 0 && (value & kRen) && !(value & kRi) &&
          (!(before & kRen) || (before & kRi)) && mode0_count_ < 0) {
        mode0_count_ = 0;
        mode0_receiving_ = true;
        mode0_shift_ = 0;
      }
      maybe_request_ = true;
      Replan();
      return;
    }
    case sfr::kSp:
      stored = value;
      stack_base_ = value;
      return;
    case sfr::kTcon:
      Sync();
      stored = value;
      PinsChanged(cycles_);  // level-triggered requests follow their pins
      maybe_request_ = true;
      Replan();
      return;
    case sfr::kT2con:
      maybe_request_ = true;
      [[fallthrough]];
    case sfr::kTmod:
    case sfr::kRcap2l:
    case sfr::kRcap2h:
      Sync();
      stored = value;
      Replan();
      return;
    default:
      if (IsTimerCount(address)) {
        Sync();
        stored = value;
        Replan();
        return;
      }
      stored = value;
      return;
  }
}

// The 8051 has no RAM above 0x7F in the indirect space: a read floats
// high and a write is lost.
std::uint8_t Cpu::ReadIndirect(std::uint8_t address, bool stack) {
  if (address < 0x80 || variant_ == Variant::k8052) return iram_[address];
  if (watcher_) [[unlikely]] Heed(watcher_->OnMissingRam(*this, insn_at_, address, false, stack));
  return 0xFF;
}

void Cpu::WriteIndirect(std::uint8_t address, std::uint8_t value, bool stack) {
  if (write_watch_) [[unlikely]] NoteWrite(address, false);
  if (address < 0x80 || variant_ == Variant::k8052) {
    iram_[address] = value;
  } else if (watcher_) [[unlikely]] {
    Heed(watcher_->OnMissingRam(*this, insn_at_, address, true, stack));
  }
}

namespace {
std::uint8_t BitByte(std::uint8_t bit) { return bit < 0x80 ? static_cast<std::uint8_t>(0x20 + (bit >> 3)) : static_cast<std::uint8_t>(bit & 0xF8); }
std::uint8_t BitMask(std::uint8_t bit) { return static_cast<std::uint8_t>(1u << (bit & 7)); }
}  // namespace

bool Cpu::ReadBit(std::uint8_t bit) { return (ReadDirect(BitByte(bit)) & BitMask(bit)) != 0; }

bool Cpu::ReadBitLatch(std::uint8_t bit) { return (ReadDirectLatch(BitByte(bit)) & BitMask(bit)) != 0; }

void Cpu::WriteBit(std::uint8_t bit, bool value) {
  const std::uint8_t address = BitByte(bit);
  const std::uint8_t byte = ReadDirectLatch(address);
  WriteDirect(address, static_cast<std::uint8_t>(value ? (byte | BitMask(bit)) : (byte & ~BitMask(bit))));
}

void Cpu::Push(std::uint8_t value) {
  std::uint8_t& sp = SfrRef(sfr::kSp);
  ++sp;
  if (watcher_ && StackOverflows(sp)) [[unlikely]] Heed(watcher_->OnStackOverflow(*this, insn_at_));
  WriteIndirect(sp, value, true);
}

std::uint8_t Cpu::Pop() {
  std::uint8_t& sp = SfrRef(sfr::kSp);
  const std::uint8_t value = ReadIndirect(sp, true);
  --sp;
  return value;
}

bool Cpu::sending() const {
  const std::uint8_t scon = sfr_[sfr::kScon - 0x80];
  if ((scon & (kSm0 | kSm1)) == 0) return mode0_count_ >= 0 && mode0_count_ <= 8 && !mode0_receiving_;
  return tx_requested_ || (tx_bit_ >= 0 && tx_bit_ < ((scon & kSm0) ? 10 : 9));
}

void Cpu::Add(std::uint8_t operand, bool carry_in) {
  const unsigned a = Acc(), b = operand, c = carry_in ? 1 : 0;
  const unsigned sum = a + b + c;
  std::uint8_t psw = static_cast<std::uint8_t>(Psw() & ~(kCy | kAc | kOv));
  if (sum > 0xFF) psw |= kCy;
  if ((a & 0x0F) + (b & 0x0F) + c > 0x0F) psw |= kAc;
  if (~(a ^ b) & (a ^ sum) & 0x80) psw |= kOv;
  Psw() = psw;
  Acc() = static_cast<std::uint8_t>(sum);
}

void Cpu::Subb(std::uint8_t operand) {
  const int a = Acc(), b = operand, c = Carry() ? 1 : 0;
  const int difference = a - b - c;
  std::uint8_t psw = static_cast<std::uint8_t>(Psw() & ~(kCy | kAc | kOv));
  if (difference < 0) psw |= kCy;
  if ((a & 0x0F) - (b & 0x0F) - c < 0) psw |= kAc;
  if ((a ^ b) & (a ^ difference) & 0x80) psw |= kOv;
  Psw() = psw;
  Acc() = static_cast<std::uint8_t>(difference);
}

// ---- Running.

bool Cpu::TakeInterrupt() {
  if (hold_interrupts_) {
    hold_interrupts_ = false;
    return false;
  }
  const std::uint8_t ie = SfrRef(sfr::kIe);
  if (!(ie & kEa)) {
    maybe_request_ = false;
    return false;
  }
  const std::uint8_t tcon = SfrRef(sfr::kTcon);
  const std::uint8_t scon = SfrRef(sfr::kScon);
  unsigned requests = 0;
  if (tcon & kIe0) requests |= 0x01;
  if (tcon & kTf0) requests |= 0x02;
  if (tcon & kIe1) requests |= 0x04;
  if (tcon & kTf1) requests |= 0x08;
  if (scon & (kTi | kRi)) requests |= 0x10;
  if (is8052() && (SfrRef(sfr::kT2con) & (kTf2 | kExf2))) requests |= 0x20;
  requests &= ie & (is8052() ? 0x3F : 0x1F);
  if (!requests) {
    maybe_request_ = false;
    return false;
  }
  const unsigned high = requests & SfrRef(sfr::kIp);
  unsigned chosen;
  std::uint8_t level;
  if (high && !(in_progress_ & 2)) {
    chosen = high;
    level = 2;
  } else if (!in_progress_ && (requests & ~high)) {
    chosen = requests & ~high;
    level = 1;
  } else {
    maybe_request_ = false;  // until a RETI ends the handler in the way
    return false;
  }
  const int source = std::countr_zero(chosen);
  switch (source) {
    case 0:
      if (tcon & kIt0) SfrRef(sfr::kTcon) &= static_cast<std::uint8_t>(~kIe0);
      break;
    case 1: SfrRef(sfr::kTcon) &= static_cast<std::uint8_t>(~kTf0); break;
    case 2:
      if (tcon & kIt1) SfrRef(sfr::kTcon) &= static_cast<std::uint8_t>(~kIe1);
      break;
    case 3: SfrRef(sfr::kTcon) &= static_cast<std::uint8_t>(~kTf1); break;
    default: break;  // RI, TI, TF2 and EXF2 stay for the handler to clear
  }
  idle_ = false;
  Replan();  // a cleared overflow flag makes the next overflow an event again
  in_progress_ |= level;
  insn_at_ = pc_;
  Push(static_cast<std::uint8_t>(pc_));
  Push(static_cast<std::uint8_t>(pc_ >> 8));
  pc_ = kVectors[source];
  Tick(2);
  if (watcher_) [[unlikely]] Heed(watcher_->OnInterrupt(*this, source));
  return true;
}

[[gnu::always_inline]] inline int Cpu::Execute() {
  const std::uint16_t at = pc_;
  insn_at_ = at;
  const std::uint8_t op = Fetch();
  if (op == kReservedOpcode) [[unlikely]] {
    pc_ = at;
    halt_ = Halt::kReservedOpcode;
    halt_address_ = at;
    return 0;
  }
  const int cycles = kOpcodes[op].cycles;
  // The timers count an instruction's first machine cycle before it reads
  // or writes anything, and its other cycles after: a write to TL0 in a
  // one-cycle instruction is not counted on by that instruction.
  Tick(1);
  switch (op) {
    case 0x00: break;  // NOP
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1: {  // AJMP
      const std::uint8_t low = Fetch();
      pc_ = static_cast<std::uint16_t>((pc_ & 0xF800) | ((op & 0xE0) << 3) | low);
      break;
    }
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1: {  // ACALL
      const std::uint8_t low = Fetch();
      Push(static_cast<std::uint8_t>(pc_));
      Push(static_cast<std::uint8_t>(pc_ >> 8));
      pc_ = static_cast<std::uint16_t>((pc_ & 0xF800) | ((op & 0xE0) << 3) | low);
      break;
    }
    case 0x02: {  // LJMP
      const std::uint8_t high = Fetch();
      pc_ = static_cast<std::uint16_t>(high << 8 | code_->bytes[pc_]);
      break;
    }
    case 0x12: {  // LCALL
      const std::uint8_t high = Fetch();
      const std::uint8_t low = Fetch();
      Push(static_cast<std::uint8_t>(pc_));
      Push(static_cast<std::uint8_t>(pc_ >> 8));
      pc_ = static_cast<std::uint16_t>(high << 8 | low);
      break;
    }
    case 0x22:  // RET
    case 0x32: {  // RETI
      const std::uint8_t high = Pop();
      const std::uint8_t low = Pop();
      pc_ = static_cast<std::uint16_t>(high << 8 | low);
      if (op == 0x32) {
        in_progress_ = (in_progress_ & 2) ? (in_progress_ & 1) : 0;
        hold_interrupts_ = true;
        maybe_request_ = true;
        if (watcher_) [[unlikely]] Heed(watcher_->OnReturn(*this, at, true));
      } else if (in_progress_ && watcher_) [[unlikely]] {
        Heed(watcher_->OnReturn(*this, at, false));
      }
      break;
    }
    case 0x03: Acc() = static_cast<std::uint8_t>(Acc() >> 1 | Acc() << 7); break;  // RR A
    case 0x23: Acc() = static_cast<std::uint8_t>(Acc() << 1 | Acc() >> 7); break;  // RL A
    case 0x13: {  // RRC A
      const bool out = Acc() & 1;
      Acc() = static_cast<std::uint8_t>(Acc() >> 1 | (Carry() ? 0x80 : 0));
      SetCarry(out);
      break;
    }
    case 0x33: {  // RLC A
      const bool out = Acc() & 0x80;
      Acc() = static_cast<std::uint8_t>(Acc() << 1 | (Carry() ? 1 : 0));
      SetCarry(out);
      break;
    }
    case 0x04: ++Acc(); break;
    case 0x14: --Acc(); break;
    case 0x05: {  // INC direct
      const std::uint8_t address = Fetch();
      WriteDirect(address, static_cast<std::uint8_t>(ReadDirectLatch(address) + 1));
      break;
    }
    case 0x15: {  // DEC direct
      const std::uint8_t address = Fetch();
      WriteDirect(address, static_cast<std::uint8_t>(ReadDirectLatch(address) - 1));
      break;
    }
    case 0x06: case 0x07: {  // INC @Ri
      const std::uint8_t address = Reg(op & 1);
      WriteIndirect(address, static_cast<std::uint8_t>(ReadIndirect(address) + 1));
      break;
    }
    case 0x16: case 0x17: {  // DEC @Ri
      const std::uint8_t address = Reg(op & 1);
      WriteIndirect(address, static_cast<std::uint8_t>(ReadIndirect(address) - 1));
      break;
    }
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: ++Reg(op & 7); break;
    case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: --Reg(op & 7); break;
    case 0x10: {  // JBC bit,rel
      const std::uint8_t bit = Fetch();
      const std::uint8_t offset = Fetch();
      if (ReadBitLatch(bit)) {
        WriteBit(bit, false);
        RelativeJump(offset);
      }
      break;
    }
    case 0x20: case 0x30: {  // JB, JNB
      const std::uint8_t bit = Fetch();
      const std::uint8_t offset = Fetch();
      if (ReadBit(bit) == (op == 0x20)) RelativeJump(offset);
      break;
    }
    case 0x40: case 0x50: {  // JC, JNC
      const std::uint8_t offset = Fetch();
      if (Carry() == (op == 0x40)) RelativeJump(offset);
      break;
    }
    case 0x60: case 0x70: {  // JZ, JNZ
      const std::uint8_t offset = Fetch();
      if ((Acc() == 0) == (op == 0x60)) RelativeJump(offset);
      break;
    }
    case 0x80: RelativeJump(Fetch()); break;  // SJMP
    case 0x73: pc_ = static_cast<std::uint16_t>(Acc() + dptr()); break;  // JMP @A+DPTR
    // ADD, ADDC, SUBB, ORL, ANL, XRL with A as destination.
    case 0x24: case 0x34: case 0x94: case 0x44: case 0x54: case 0x64:
    case 0x25: case 0x35: case 0x95: case 0x45: case 0x55: case 0x65:
    case 0x26: case 0x36: case 0x96: case 0x46: case 0x56: case 0x66:
    case 0x27: case 0x37: case 0x97: case 0x47: case 0x57: case 0x67:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F: {
      std::uint8_t operand;
      const int column = op & 0x0F;
      if (column == 4) {
        operand = Fetch();
      } else if (column == 5) {
        operand = ReadDirect(Fetch());
      } else if (column < 8) {
        operand = ReadIndirect(Reg(op & 1));
      } else {
        operand = Reg(op & 7);
      }
      switch (op >> 4) {
        case 0x2: Add(operand, false); break;
        case 0x3: Add(operand, Carry()); break;
        case 0x9: Subb(operand); break;
        case 0x4: Acc() |= operand; break;
        case 0x5: Acc() &= operand; break;
        default: Acc() ^= operand; break;
      }
      break;
    }
    // ORL, ANL, XRL with a direct destination: read-modify-write.
    case 0x42: case 0x43: case 0x52: case 0x53: case 0x62: case 0x63: {
      const std::uint8_t address = Fetch();
      const std::uint8_t operand = (op & 1) ? Fetch() : Acc();
      const std::uint8_t value = ReadDirectLatch(address);
      const std::uint8_t result = (op >> 4) == 4 ? (value | operand) : (op >> 4) == 5 ? (value & operand) : (value ^ operand);
      WriteDirect(address, result);
      break;
    }
    case 0x72: case 0x82: case 0xA0: case 0xB0: {  // ORL C,bit  ANL C,bit  ORL C,/bit  ANL C,/bit
      const std::uint8_t bit = Fetch();
      const bool value = ReadBit(bit) != (op == 0xA0 || op == 0xB0);
      SetCarry((op == 0x72 || op == 0xA0) ? (Carry() || value) : (Carry() && value));
      break;
    }
    case 0x74: Acc() = Fetch(); break;
    case 0x75: {  // MOV direct,#data
      const std::uint8_t address = Fetch();
      WriteDirect(address, Fetch());
      break;
    }
    case 0x76: case 0x77: WriteIndirect(Reg(op & 1), Fetch()); break;
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: Reg(op & 7) = Fetch(); break;
    case 0x83: Acc() = code_->bytes[static_cast<std::uint16_t>(Acc() + pc_)]; break;  // MOVC A,@A+PC
    case 0x93: Acc() = code_->bytes[static_cast<std::uint16_t>(Acc() + dptr())]; break;  // MOVC A,@A+DPTR
    case 0x84: {  // DIV AB
      const std::uint8_t divisor = SfrRef(sfr::kB);
      std::uint8_t psw = static_cast<std::uint8_t>(Psw() & ~(kCy | kOv));
      if (divisor == 0) {
        psw |= kOv;
      } else {
        const std::uint8_t dividend = Acc();
        Acc() = static_cast<std::uint8_t>(dividend / divisor);
        SfrRef(sfr::kB) = static_cast<std::uint8_t>(dividend % divisor);
      }
      Psw() = psw;
      break;
    }
    case 0xA4: {  // MUL AB
      const unsigned product = unsigned{Acc()} * SfrRef(sfr::kB);
      Acc() = static_cast<std::uint8_t>(product);
      SfrRef(sfr::kB) = static_cast<std::uint8_t>(product >> 8);
      Psw() = static_cast<std::uint8_t>((Psw() & ~(kCy | kOv)) | (product > 0xFF ? kOv : 0));
      break;
    }
    case 0x85: {  // MOV direct,direct: the source comes first
      const std::uint8_t source = Fetch();
      const std::uint8_t destination = Fetch();
      WriteDirect(destination, ReadDirect(source));
      break;
    }
    case 0x86: case 0x87: WriteDirect(Fetch(), ReadIndirect(Reg(op & 1))); break;
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: WriteDirect(Fetch(), Reg(op & 7)); break;
    case 0x90: {  // MOV DPTR,#data16
      const std::uint8_t high = Fetch();
      const std::uint8_t low = Fetch();
      SfrRef(sfr::kDph) = high;
      SfrRef(sfr::kDpl) = low;
      break;
    }
    case 0x92: WriteBit(Fetch(), Carry()); break;  // MOV bit,C
    case 0xA2: SetCarry(ReadBit(Fetch())); break;  // MOV C,bit
    case 0xA3: {  // INC DPTR
      const std::uint16_t value = static_cast<std::uint16_t>(dptr() + 1);
      SfrRef(sfr::kDph) = static_cast<std::uint8_t>(value >> 8);
      SfrRef(sfr::kDpl) = static_cast<std::uint8_t>(value);
      break;
    }
    case 0xA6: case 0xA7: WriteIndirect(Reg(op & 1), ReadDirect(Fetch())); break;
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: Reg(op & 7) = ReadDirect(Fetch()); break;
    case 0xB2: {  // CPL bit
      const std::uint8_t bit = Fetch();
      WriteBit(bit, !ReadBitLatch(bit));
      break;
    }
    case 0xC2: WriteBit(Fetch(), false); break;  // CLR bit
    case 0xD2: WriteBit(Fetch(), true); break;   // SETB bit
    case 0xB3: SetCarry(!Carry()); break;
    case 0xC3: SetCarry(false); break;
    case 0xD3: SetCarry(true); break;
    // CJNE
    case 0xB4: case 0xB5: case 0xB6: case 0xB7:
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: {
      std::uint8_t first, second;
      if (op == 0xB4) {
        first = Acc();
        second = Fetch();
      } else if (op == 0xB5) {
        first = Acc();
        second = ReadDirect(Fetch());
      } else if (op < 0xB8) {
        first = ReadIndirect(Reg(op & 1));
        second = Fetch();
      } else {
        first = Reg(op & 7);
        second = Fetch();
      }
      const std::uint8_t offset = Fetch();
      SetCarry(first < second);
      if (first != second) RelativeJump(offset);
      break;
    }
    case 0xC0: {  // PUSH: SP moves first, so PUSH SP stores the new SP
      const std::uint8_t address = Fetch();
      std::uint8_t& sp = SfrRef(sfr::kSp);
      ++sp;
      if (watcher_ && StackOverflows(sp)) [[unlikely]] Heed(watcher_->OnStackOverflow(*this, at));
      WriteIndirect(sp, ReadDirect(address), true);
      break;
    }
    case 0xD0: {  // POP
      const std::uint8_t address = Fetch();
      WriteDirect(address, Pop());
      break;
    }
    case 0xC4: Acc() = static_cast<std::uint8_t>(Acc() << 4 | Acc() >> 4); break;  // SWAP
    case 0xC5: {  // XCH A,direct
      const std::uint8_t address = Fetch();
      const std::uint8_t value = ReadDirect(address);
      WriteDirect(address, Acc());
      Acc() = value;
      break;
    }
    case 0xC6: case 0xC7: {
      const std::uint8_t address = Reg(op & 1);
      const std::uint8_t value = ReadIndirect(address);
      WriteIndirect(address, Acc());
      Acc() = value;
      break;
    }
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: {
      const std::uint8_t value = Reg(op & 7);
      Reg(op & 7) = Acc();
      Acc() = value;
      break;
    }
    case 0xD4: {  // DA A
      unsigned value = Acc();
      bool carry = Carry();
      if ((value & 0x0F) > 9 || (Psw() & kAc)) {
        value += 0x06;
        if (value > 0xFF) carry = true;
      }
      if (((value >> 4) & 0x0F) > 9 || carry) {
        value += 0x60;
        if (value > 0xFF) carry = true;
      }
      Acc() = static_cast<std::uint8_t>(value);
      SetCarry(carry);
      break;
    }
    case 0xD5: {  // DJNZ direct,rel
      const std::uint8_t address = Fetch();
      const std::uint8_t offset = Fetch();
      const auto value = static_cast<std::uint8_t>(ReadDirectLatch(address) - 1);
      WriteDirect(address, value);
      if (value != 0) RelativeJump(offset);
      break;
    }
    case 0xD6: case 0xD7: {  // XCHD A,@Ri
      const std::uint8_t address = Reg(op & 1);
      const std::uint8_t value = ReadIndirect(address);
      WriteIndirect(address, static_cast<std::uint8_t>((value & 0xF0) | (Acc() & 0x0F)));
      Acc() = static_cast<std::uint8_t>((Acc() & 0xF0) | (value & 0x0F));
      break;
    }
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: {
      const std::uint8_t offset = Fetch();
      if (--Reg(op & 7) != 0) RelativeJump(offset);
      break;
    }
    case 0xE0: Acc() = xram(dptr()); break;
    // MOVX @Ri puts P2's latch out as the high byte of the address: paged
    // external RAM.
    case 0xE2: case 0xE3: Acc() = xram(static_cast<std::uint16_t>(SfrRef(sfr::kP2) << 8 | Reg(op & 1))); break;
    case 0xF0: XramByte(dptr()) = Acc(); break;
    case 0xF2: case 0xF3: XramByte(static_cast<std::uint16_t>(SfrRef(sfr::kP2) << 8 | Reg(op & 1))) = Acc(); break;
    case 0xE4: Acc() = 0; break;
    case 0xE5: Acc() = ReadDirect(Fetch()); break;
    case 0xE6: case 0xE7: Acc() = ReadIndirect(Reg(op & 1)); break;
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF: Acc() = Reg(op & 7); break;
    case 0xF4: Acc() = static_cast<std::uint8_t>(~Acc()); break;
    case 0xF5: WriteDirect(Fetch(), Acc()); break;
    case 0xF6: case 0xF7: WriteIndirect(Reg(op & 1), Acc()); break;
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: Reg(op & 7) = Acc(); break;
    case 0xFF:  // MOV R7,A, and what erased code memory reads as
      if (loaded_ && watcher_ && !(*loaded_)[at]) [[unlikely]] Heed(watcher_->OnRunaway(*this, at));
      Reg(7) = Acc();
      break;
  }
  ++instructions_;
  if (cycles > 1) Tick(cycles - 1);
  return cycles;
}

int Cpu::Step() {
  stepped_into_interrupt_ = false;
  stop_requested_ = false;
  if (halt_ != Halt::kNone) return 0;
  if (power_down_) {
    // The oscillator has stopped: time passes, nothing counts.
    Sync();
    synced_ = ++cycles_;
    return 1;
  }
  if (maybe_request_ && TakeInterrupt()) {
    stepped_into_interrupt_ = true;
    Sync();
    return 2;
  }
  int taken = 1;
  if (idle_) {
    Tick(1);
  } else {
    taken = Execute();
  }
  Sync();
  return taken;
}

std::uint64_t Cpu::Run(std::uint64_t cycles) { return RunLoop<false>(cycles, nullptr, nullptr); }

std::uint64_t Cpu::RunWatched(std::uint64_t cycles, const Watch& watch, WatchHit& hit) {
  hit = {};
  return RunLoop<true>(cycles, &watch, &hit);
}

namespace {
// A watched address's value as stored, and the pins a watch looks at.
struct WatchedValue {
  std::uint8_t address;
  bool sfr;
  std::uint8_t value;
};
}  // namespace

template <bool kWatched>
std::uint64_t Cpu::RunLoop(std::uint64_t cycles, const Watch* watch, WatchHit* hit) {
  const std::uint64_t start = cycles_;
  const std::uint64_t end = start + cycles;
  stop_requested_ = false;
  if (halt_ != Halt::kNone) return 0;
  // A watched run notes the watched values and pins as they stand, and
  // after each step looks for a change the memory paths did not report.
  [[maybe_unused]] std::vector<WatchedValue> values;
  // Calls and returns since the watch began, for a watch on the return.
  [[maybe_unused]] int depth = kWatched && watch->returns && watch->depth ? *watch->depth : 0;
  [[maybe_unused]] std::array<std::uint8_t, 4> pins{};
  const auto peek = [this](const WatchedValue& watched) {
    return watched.sfr ? sfr(watched.address) : iram_[watched.address];
  };
  [[maybe_unused]] const auto changed = [&]() {
    if (hit->kind != WatchHit::Kind::kNone) return true;
    for (WatchedValue& watched : values) {
      const std::uint8_t now = peek(watched);
      if (now == watched.value) continue;
      *hit = {.kind = WatchHit::Kind::kWrite, .at = insn_at_, .address = watched.address, .sfr = watched.sfr,
              .before = watched.value, .after = now};
      return true;
    }
    if (!watch->any_pins) return false;
    for (int port = 0; port < 4; ++port) {
      const std::uint8_t mask = watch->pins[static_cast<std::size_t>(port)];
      if (!mask) continue;
      const std::uint8_t now = PortPins(port);
      if (((now ^ pins[static_cast<std::size_t>(port)]) & mask) == 0) continue;
      *hit = {.kind = WatchHit::Kind::kPins, .at = insn_at_, .port = port,
              .before = pins[static_cast<std::size_t>(port)], .after = now};
      return true;
    }
    return false;
  };
  if constexpr (kWatched) {
    if (watch->any_write) {
      write_watch_ = watch;
      write_hit_ = hit;
      for (int address = 0; address < 256; ++address) {
        if (watch->iram[static_cast<std::size_t>(address)]) values.push_back({static_cast<std::uint8_t>(address), false, 0});
      }
      for (int address = 0x80; address < 256; ++address) {
        if (watch->sfr[static_cast<std::size_t>(address - 0x80)]) {
          values.push_back({static_cast<std::uint8_t>(address), true, 0});
        }
      }
      for (WatchedValue& watched : values) watched.value = peek(watched);
    }
    for (int port = 0; port < 4; ++port) pins[static_cast<std::size_t>(port)] = PortPins(port);
  }
  while (cycles_ < end) {
    if (maybe_request_ || idle_ || power_down_) [[unlikely]] {
      if (stop_requested_) {
        stop_requested_ = false;
        if constexpr (kWatched) {
          if (hit->kind == WatchHit::Kind::kNone) *hit = {.kind = WatchHit::Kind::kRequested, .at = pc_};
        }
        break;
      }
      if (maybe_request_ && TakeInterrupt()) {
        if constexpr (kWatched) {
          ++depth;
          if (changed()) break;
        }
        continue;
      }
      if (power_down_) {
        // Only a reset ends power-down; the time still passes for the
        // board, but the oscillator has stopped and nothing counts.
        Sync();
        cycles_ = synced_ = end;
        break;
      }
      if (idle_) {
        // Nothing runs until the peripherals' next event.
        cycles_ = std::min(end, std::max(next_event_, cycles_ + 1));
        if (cycles_ >= next_event_) Catchup();
        if constexpr (kWatched) {
          if (changed()) break;
        }
        continue;
      }
    }
    [[maybe_unused]] int nesting = 0;
    if constexpr (kWatched) {
      if (watch->any_code && watch->code[pc_]) {
        *hit = {.kind = WatchHit::Kind::kCode, .at = pc_};
        break;
      }
      if (watch->returns) {
        const std::uint8_t op = code_->bytes[pc_];
        nesting = (op & 0x1F) == 0x11 || op == 0x12 ? 1 : op == 0x22 || op == 0x32 ? -1 : 0;
      }
    }
    if (Execute() == 0) break;  // the reserved opcode
    if constexpr (kWatched) {
      if (changed()) break;
      depth += nesting;
      if (depth < 0) {
        *hit = {.kind = WatchHit::Kind::kReturned, .at = insn_at_};
        break;
      }
    }
  }
  if constexpr (kWatched) {
    if (watch->returns && watch->depth) *watch->depth = depth;
    write_watch_ = nullptr;
    write_hit_ = nullptr;
    // A stop a watcher asked for in the last instruction ends the run there.
    if (stop_requested_ && hit->kind == WatchHit::Kind::kNone) *hit = {.kind = WatchHit::Kind::kRequested, .at = pc_};
  }
  stop_requested_ = false;
  Sync();
  return cycles_ - start;
}

template std::uint64_t Cpu::RunLoop<false>(std::uint64_t, const Watch*, WatchHit*);
template std::uint64_t Cpu::RunLoop<true>(std::uint64_t, const Watch*, WatchHit*);

}  // namespace mcs51
