// The timers, the serial port and the pins: everything that counts machine
// cycles beside the instructions. Tick runs after each instruction with the
// cycles it took; an overflow or a serial bit in the middle of it is reported
// at its own cycle.
#include "mcs51/cpu.h"

namespace mcs51 {

namespace {
constexpr std::uint8_t kGate0 = 0x08, kCounter0 = 0x04, kGate1 = 0x80, kCounter1 = 0x40;
}  // namespace

void Cpu::UpdateActivity() {
  const std::uint8_t tcon = SfrRef(sfr::kTcon);
  const std::uint8_t tmod = SfrRef(sfr::kTmod);
  const std::uint8_t scon = SfrRef(sfr::kScon);
  const bool timer1_free = (tmod & 0x03) == 0x03 && (tmod & 0x30) != 0x30;
  const bool timers = (tcon & (kTr0 | kTr1)) || timer1_free || (is8052() && (SfrRef(sfr::kT2con) & kTr2));
  const bool serial = tx_requested_ || tx_bit_ >= 0 || rx_bit_ >= 0 || mode0_count_ >= 0 || rxd_bit_ >= 0 ||
                      ((scon & kRen) && (scon & (kSm0 | kSm1)));
  active_ = timers || serial;
}

void Cpu::TickBusy(int n) {
  {
    TickTimers(n);
    if (mode0_count_ >= 0) {
      for (int i = 1; i <= n && mode0_count_ >= 0; ++i) SerialModeZeroTick(cycles_ + i);
    }
    const std::uint8_t scon = SfrRef(sfr::kScon);
    if ((scon & (kSm0 | kSm1)) == kSm0 && (tx_requested_ || tx_bit_ >= 0 || rx_bit_ >= 0 || rxd_bit_ >= 0 || (scon & kRen))) {
      // Mode 2 samples at 16 times oscillator/64, or /32 with SMOD.
      const int per_cycle = (SfrRef(sfr::kPcon) & kSmod) ? 6 : 3;
      for (int i = 1; i <= n; ++i) {
        for (int j = 0; j < per_cycle; ++j) SerialSampleTick(cycles_ + i, true, true);
      }
    }
  }
}

namespace {
// Counts a timer in mode 1 or 2 on when it does not overflow; the rest is
// CountTimer's.
bool CountWithoutOverflow(int mode, std::uint8_t& tl, std::uint8_t& th, int n) {
  if (mode == 2) {
    if (tl + n > 0xFF) return false;
    tl = static_cast<std::uint8_t>(tl + n);
    return true;
  }
  if (mode == 1) {
    const unsigned next = (unsigned{th} << 8 | tl) + static_cast<unsigned>(n);
    if (next > 0xFFFF) return false;
    th = static_cast<std::uint8_t>(next >> 8);
    tl = static_cast<std::uint8_t>(next);
    return true;
  }
  return false;
}
}  // namespace

void Cpu::TickTimers(int n) {
  const std::uint8_t tcon = SfrRef(sfr::kTcon);
  const std::uint8_t tmod = SfrRef(sfr::kTmod);
  const std::uint8_t pins = (tmod & (kGate0 | kGate1)) ? PortPins(3) : 0xFF;
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  if ((tcon & kTr0) && !(tmod & kCounter0) && (!(tmod & kGate0) || (pins & 0x04)) &&
      !CountWithoutOverflow(mode0, SfrRef(sfr::kTl0), SfrRef(sfr::kTh0), n))
    CountTimer(0, n);
  if (mode0 == 3 && (tcon & kTr1)) CountTimer(2, n);
  // With timer 0 in mode 3 its TH0 has taken TR1: timer 1 then runs
  // whenever it is out of mode 3 itself.
  const bool run1 = mode0 == 3 ? mode1 != 3 : (tcon & kTr1) != 0;
  if (run1 && mode1 != 3 && !(tmod & kCounter1) && (!(tmod & kGate1) || (pins & 0x08)) &&
      !CountWithoutOverflow(mode1, SfrRef(sfr::kTl1), SfrRef(sfr::kTh1), n))
    CountTimer(1, n);
  if (is8052()) {
    const std::uint8_t t2con = SfrRef(sfr::kT2con);
    if ((t2con & kTr2) && !(t2con & kCt2)) {
      // As a baud rate generator timer 2 counts oscillator/2.
      const int per_cycle = (t2con & (kRclk | kTclk)) ? 6 : 1;
      CountTimer2(n * per_cycle, per_cycle);
    }
  }
}

void Cpu::CountTimer(int timer, int counts) {
  const int mode = timer == 2 ? 3 : (SfrRef(sfr::kTmod) >> (timer * 4)) & 3;
  std::uint8_t& tl = SfrRef(timer == 0 ? sfr::kTl0 : timer == 1 ? sfr::kTl1 : sfr::kTh0);
  std::uint8_t& th = SfrRef(timer == 1 ? sfr::kTh1 : sfr::kTh0);
  int done = 0;
  while (counts > 0) {
    int to_overflow;
    switch (mode) {
      case 0: {  // 13 bits: TL's low five bits below TH
        // TL's upper three bits are left undefined by the datasheet; they
        // keep their value until a carry out of bit 4 clears them.
        const unsigned value = unsigned{th} << 5 | (tl & 0x1F);
        to_overflow = static_cast<int>(8192 - value);
        if (counts < to_overflow) {
          const unsigned low = (tl & 0x1Fu) + static_cast<unsigned>(counts);
          const unsigned next = value + static_cast<unsigned>(counts);
          th = static_cast<std::uint8_t>(next >> 5);
          tl = static_cast<std::uint8_t>(low > 0x1F ? (next & 0x1F) : ((tl & 0xE0) | low));
          return;
        }
        th = 0;
        tl = 0;
        break;
      }
      case 1: {
        const unsigned value = unsigned{th} << 8 | tl;
        to_overflow = static_cast<int>(65536 - value);
        if (counts < to_overflow) {
          const unsigned next = value + static_cast<unsigned>(counts);
          th = static_cast<std::uint8_t>(next >> 8);
          tl = static_cast<std::uint8_t>(next);
          return;
        }
        th = tl = 0;
        break;
      }
      case 2:
        to_overflow = 256 - tl;
        if (counts < to_overflow) {
          tl = static_cast<std::uint8_t>(tl + counts);
          return;
        }
        tl = th;
        break;
      default:  // mode 3: an 8-bit counter without reload (TL0, or TH0 as "timer 2")
        to_overflow = 256 - tl;
        if (counts < to_overflow) {
          tl = static_cast<std::uint8_t>(tl + counts);
          return;
        }
        tl = 0;
        break;
    }
    done += to_overflow;
    counts -= to_overflow;
    TimerOverflow(timer, cycles_ + static_cast<std::uint64_t>(done));
  }
}

void Cpu::CountTimer2(int counts, int per_cycle) {
  std::uint8_t& tl = SfrRef(sfr::kTl2);
  std::uint8_t& th = SfrRef(sfr::kTh2);
  int done = 0;
  while (counts > 0) {
    const unsigned value = unsigned{th} << 8 | tl;
    const int to_overflow = static_cast<int>(65536 - value);
    if (counts < to_overflow) {
      const unsigned next = value + static_cast<unsigned>(counts);
      th = static_cast<std::uint8_t>(next >> 8);
      tl = static_cast<std::uint8_t>(next);
      return;
    }
    done += to_overflow;
    counts -= to_overflow;
    const std::uint8_t t2con = SfrRef(sfr::kT2con);
    const bool baud = (t2con & (kRclk | kTclk)) != 0;
    if (baud || !(t2con & kCpRl2)) {
      th = SfrRef(sfr::kRcap2h);
      tl = SfrRef(sfr::kRcap2l);
    } else {
      th = tl = 0;
    }
    TimerOverflow(3, cycles_ + static_cast<std::uint64_t>((done + per_cycle - 1) / per_cycle));
  }
}

void Cpu::TimerOverflow(int timer, std::uint64_t cycle) {
  maybe_request_ = true;
  std::uint8_t& tcon = SfrRef(sfr::kTcon);
  const std::uint8_t scon = SfrRef(sfr::kScon);
  const bool clocked_mode = (scon & kSm1) != 0;  // modes 1 and 3 take their baud rate from a timer
  switch (timer) {
    case 0: tcon |= kTf0; break;
    case 1: {
      if ((SfrRef(sfr::kTmod) & 3) != 3) tcon |= kTf1;
      if (!clocked_mode) break;
      const std::uint8_t t2con = is8052() ? SfrRef(sfr::kT2con) : 0;
      const bool tx = !(t2con & kTclk), rx = !(t2con & kRclk);
      if (!tx && !rx) break;
      if (!(SfrRef(sfr::kPcon) & kSmod)) {
        t1_half_ = !t1_half_;
        if (t1_half_) break;
      }
      SerialSampleTick(cycle, tx, rx);
      break;
    }
    case 2: tcon |= kTf1; break;  // TH0 in mode 3
    default: {  // timer 2
      const std::uint8_t t2con = SfrRef(sfr::kT2con);
      if (t2con & (kRclk | kTclk)) {
        if (clocked_mode) SerialSampleTick(cycle, (t2con & kTclk) != 0, (t2con & kRclk) != 0);
      } else {
        SfrRef(sfr::kT2con) |= kTf2;
      }
      break;
    }
  }
}

// ---- The serial port.

void Cpu::StartTransmit(std::uint8_t value) {
  sbuf_tx_ = value;
  const std::uint8_t scon = SfrRef(sfr::kScon);
  if ((scon & (kSm0 | kSm1)) == 0) {
    mode0_count_ = 0;
    mode0_receiving_ = false;
    mode0_shift_ = value;
  } else {
    tx_shift_ = static_cast<std::uint16_t>(value | ((scon & kSm0) && (scon & kTb8) ? 0x100 : 0));
    tx_requested_ = true;
  }
  UpdateActivity();
}

void Cpu::SetSerialPin(int bit, bool level, std::uint64_t cycle) {
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  serial_p3_ = static_cast<std::uint8_t>(level ? (serial_p3_ | mask) : (serial_p3_ & ~mask));
  PinsChanged(cycle);
}

void Cpu::SerialSampleTick(std::uint64_t cycle, bool tx, bool rx) {
  if (tx) {
    tx_div16_ = static_cast<std::uint8_t>((tx_div16_ + 1) & 15);
    if (tx_div16_ == 0 && (tx_requested_ || tx_bit_ >= 0)) TransmitBitBoundary(cycle);
  }
  if (rx) {
    RxdLineTick(cycle);
    ReceiveSample(cycle);
  }
}

void Cpu::TransmitBitBoundary(std::uint64_t cycle) {
  const bool nine_bits = (SfrRef(sfr::kScon) & kSm0) != 0;
  if (tx_bit_ < 0) {
    if (!tx_requested_) return;
    tx_requested_ = false;
    tx_bit_ = 0;
    SetSerialPin(1, false, cycle);  // the start bit
    return;
  }
  ++tx_bit_;
  const int stop = nine_bits ? 10 : 9;
  if (tx_bit_ < stop) {
    SetSerialPin(1, (tx_shift_ >> (tx_bit_ - 1)) & 1, cycle);
  } else if (tx_bit_ == stop) {
    SetSerialPin(1, true, cycle);
    SfrRef(sfr::kScon) |= kTi;
    maybe_request_ = true;
  } else {
    tx_bit_ = -1;
    if (tx_requested_) {
      TransmitBitBoundary(cycle);
    } else {
      UpdateActivity();
    }
  }
}

void Cpu::RxdLineTick(std::uint64_t cycle) {
  const std::uint8_t scon = SfrRef(sfr::kScon);
  if (rxd_bit_ < 0) {
    if (rxd_queue_.empty() || !(scon & kRen) || !(scon & (kSm0 | kSm1))) return;
    rxd_bit_ = 0;
    rxd_div16_ = 0;
    rxd_level_ = false;
    PinsChanged(cycle);
    return;
  }
  if (++rxd_div16_ < 16) return;
  rxd_div16_ = 0;
  ++rxd_bit_;
  if (rxd_bit_ <= 8) {
    rxd_level_ = (rxd_queue_.front() >> (rxd_bit_ - 1)) & 1;
  } else if (rxd_bit_ == 9) {
    rxd_level_ = true;  // the stop bit
  } else {
    rxd_queue_.pop_front();
    rxd_bit_ = -1;
    RxdLineTick(cycle);  // the next byte follows at once
    return;
  }
  PinsChanged(cycle);
}

void Cpu::ReceiveSample(std::uint64_t cycle) {
  (void)cycle;
  std::uint8_t& scon = SfrRef(sfr::kScon);
  const bool level = (PortPins(3) & 0x01) != 0;
  if (rx_bit_ < 0) {
    if ((scon & kRen) && rx_last_level_ && !level) {
      rx_bit_ = 0;
      rx_div16_ = 0;
      rx_votes_ = 0;
      rx_shift_ = 0;
      UpdateActivity();
    }
    rx_last_level_ = level;
    return;
  }
  ++rx_div16_;
  if (rx_div16_ >= 7 && rx_div16_ <= 9 && level) ++rx_votes_;
  if (rx_div16_ == 9) {
    const bool bit = rx_votes_ >= 2;
    rx_votes_ = 0;
    const bool nine_bits = (scon & kSm0) != 0;
    const int stop = nine_bits ? 10 : 9;
    if (rx_bit_ == 0) {
      if (bit) {  // a false start: the line went back high
        rx_bit_ = -1;
        rx_last_level_ = level;
        UpdateActivity();
        return;
      }
    } else if (rx_bit_ < stop) {
      if (bit) rx_shift_ = static_cast<std::uint16_t>(rx_shift_ | (1u << (rx_bit_ - 1)));
    } else {
      const bool rb8 = nine_bits ? (rx_shift_ & 0x100) != 0 : bit;
      if (!(scon & kRi) && (!(scon & kSm2) || rb8)) {
        SfrRef(sfr::kSbuf) = static_cast<std::uint8_t>(rx_shift_);
        scon = static_cast<std::uint8_t>((scon & ~kRb8) | (rb8 ? kRb8 : 0) | kRi);
        maybe_request_ = true;
      }
      rx_bit_ = -1;
      rx_last_level_ = level;
      UpdateActivity();
      return;
    }
  }
  if (rx_div16_ == 16) {
    rx_div16_ = 0;
    ++rx_bit_;
  }
}

void Cpu::SerialModeZeroTick(std::uint64_t cycle) {
  // Mode 0 shifts one bit a machine cycle, out of or into RXD (P3.0).
  ++mode0_count_;
  if (mode0_count_ <= 8) {
    const int bit = mode0_count_ - 1;
    if (mode0_receiving_) {
      if (PortPins(3) & 0x01) mode0_shift_ = static_cast<std::uint8_t>(mode0_shift_ | (1u << bit));
    } else {
      SetSerialPin(0, (mode0_shift_ >> bit) & 1, cycle);
    }
    return;
  }
  std::uint8_t& scon = SfrRef(sfr::kScon);
  if (mode0_receiving_) {
    SfrRef(sfr::kSbuf) = mode0_shift_;
    scon |= kRi;
  } else {
    SetSerialPin(0, true, cycle);
    scon |= kTi;
  }
  mode0_count_ = -1;
  mode0_receiving_ = false;
  maybe_request_ = true;
  UpdateActivity();
}

// ---- Pins.

void Cpu::PinsChanged(std::uint64_t cycle) {
  maybe_request_ = true;
  const std::uint8_t pins = PortPins(3);
  const std::uint8_t before = last_p3_pins_;
  last_p3_pins_ = pins;
  const auto fell = static_cast<std::uint8_t>(before & ~pins);
  std::uint8_t& tcon = SfrRef(sfr::kTcon);
  // INT0 and INT1: an edge sets the request; a level request follows its pin.
  if (tcon & kIt0) {
    if (fell & 0x04) tcon |= kIe0;
  } else {
    tcon = static_cast<std::uint8_t>((pins & 0x04) ? (tcon & ~kIe0) : (tcon | kIe0));
  }
  if (tcon & kIt1) {
    if (fell & 0x08) tcon |= kIe1;
  } else {
    tcon = static_cast<std::uint8_t>((pins & 0x08) ? (tcon & ~kIe1) : (tcon | kIe1));
  }
  // T0 and T1 as counters count falling edges.
  const std::uint8_t tmod = SfrRef(sfr::kTmod);
  if ((fell & 0x10) && (tcon & kTr0) && (tmod & kCounter0) && (!(tmod & kGate0) || (pins & 0x04))) CountTimer(0, 1);
  if ((fell & 0x20) && (tmod & kCounter1) && (tmod & 0x30) != 0x30 && (!(tmod & kGate1) || (pins & 0x08)) &&
      ((tmod & 3) == 3 || (tcon & kTr1)))
    CountTimer(1, 1);
  if (((before ^ pins) & 0x02) && listener_) listener_->OnTxd(cycle, (pins & 0x02) != 0);

  if (is8052()) {
    const std::uint8_t p1 = PortPins(1);
    const auto fell1 = static_cast<std::uint8_t>(last_p1_pins_ & ~p1);
    last_p1_pins_ = p1;
    std::uint8_t& t2con = SfrRef(sfr::kT2con);
    if ((fell1 & 0x01) && (t2con & kTr2) && (t2con & kCt2)) CountTimer2(1, 1);
    if ((fell1 & 0x02) && (t2con & kExen2)) {
      // T2EX: capture or reload, except as a baud rate generator.
      if (!(t2con & (kRclk | kTclk))) {
        if (t2con & kCpRl2) {
          SfrRef(sfr::kRcap2l) = SfrRef(sfr::kTl2);
          SfrRef(sfr::kRcap2h) = SfrRef(sfr::kTh2);
        } else {
          SfrRef(sfr::kTl2) = SfrRef(sfr::kRcap2l);
          SfrRef(sfr::kTh2) = SfrRef(sfr::kRcap2h);
        }
      }
      t2con |= kExf2;
    }
  }
}

}  // namespace mcs51
