// The timers, the serial port and the pins: everything that counts machine
// cycles beside the instructions. Tick runs after each instruction with the
// cycles it took; an overflow or a serial bit in the middle of it is reported
// at its own cycle.
#include "mcs51/cpu.h"

#include <algorithm>

namespace mcs51 {

namespace {
constexpr std::uint8_t kGate0 = 0x08, kCounter0 = 0x04, kGate1 = 0x80, kCounter1 = 0x40;
}  // namespace

void Cpu::Catchup() {
  Sync();
  PlanNextEvent();
}

void Cpu::Sync() {
  if (synced_ >= cycles_) return;
  const std::uint64_t base = synced_;
  // Marked first: what the span does (a serial pin, a counter) must not
  // start a second catch-up from inside this one.
  synced_ = cycles_;
  Advance(base, cycles_ - base);
}

void Cpu::Advance(std::uint64_t base, std::uint64_t n) {
  const std::uint8_t tcon = SfrRef(sfr::kTcon);
  const std::uint8_t tmod = SfrRef(sfr::kTmod);
  const std::uint8_t pins = (tmod & (kGate0 | kGate1)) ? PortPins(3) : 0xFF;
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  if ((tcon & kTr0) && !(tmod & kCounter0) && (!(tmod & kGate0) || (pins & 0x04))) CountTimer(0, base, n);
  if (mode0 == 3 && (tcon & kTr1)) CountTimer(2, base, n);
  // With timer 0 in mode 3, TR1 runs both TH0 and timer 1, which is
  // stopped by putting it in mode 3 itself.
  const bool run1 = (tcon & kTr1) != 0;
  if (run1 && mode1 != 3 && !(tmod & kCounter1) && (!(tmod & kGate1) || (pins & 0x08))) CountTimer(1, base, n);
  if (is8052()) {
    const std::uint8_t t2con = SfrRef(sfr::kT2con);
    if ((t2con & kTr2) && !(t2con & kCt2)) {
      // As a baud rate generator timer 2 counts oscillator/2.
      const int per_cycle = (t2con & (kRclk | kTclk)) ? 6 : 1;
      CountTimer2(base, n * static_cast<std::uint64_t>(per_cycle), per_cycle);
    }
  }
  if (mode0_count_ >= 0) {
    for (std::uint64_t i = 1; i <= n && mode0_count_ >= 0; ++i) SerialModeZeroTick(base + i);
  }
  const std::uint8_t scon = SfrRef(sfr::kScon);
  if ((scon & (kSm0 | kSm1)) == kSm0 && (tx_requested_ || tx_bit_ >= 0 || rx_bit_ >= 0 || rxd_bit_ >= 0 || (scon & kRen))) {
    // Mode 2 samples at 16 times oscillator/64, or /32 with SMOD.
    const int per_cycle = (SfrRef(sfr::kPcon) & kSmod) ? 6 : 3;
    for (std::uint64_t i = 1; i <= n; ++i) {
      for (int j = 0; j < per_cycle; ++j) SerialSampleTick(base + i, true, true);
    }
  }
}

std::uint64_t Cpu::CountsToOverflow(int timer, std::uint64_t nth) const {
  // timer: 0, 1, or 2 for TH0 alone in mode 3, or 3 for timer 2.
  const std::uint8_t tmod = sfr_[sfr::kTmod - 0x80];
  auto reg = [this](std::uint8_t address) -> unsigned { return sfr_[address - 0x80]; };
  std::uint64_t first, period;
  if (timer == 3) {
    first = 65536 - (reg(sfr::kTh2) << 8 | reg(sfr::kTl2));
    period = 65536 - (reg(sfr::kRcap2h) << 8 | reg(sfr::kRcap2l));
  } else if (timer == 2) {
    first = 256 - reg(sfr::kTh0);
    period = 256;
  } else {
    const unsigned tl = reg(timer ? sfr::kTl1 : sfr::kTl0), th = reg(timer ? sfr::kTh1 : sfr::kTh0);
    switch ((tmod >> (timer * 4)) & 3) {
      case 0: first = 8192 - (th << 5 | (tl & 0x1F)); period = 8192; break;
      case 1: first = 65536 - (th << 8 | tl); period = 65536; break;
      case 2: first = 256 - tl; period = 256 - th; break;
      default: first = 256 - tl; period = 256; break;
    }
  }
  return first + (nth - 1) * period;
}

void Cpu::CountTimer(int timer, std::uint64_t base, std::uint64_t counts) {
  const int mode = timer == 2 ? 3 : (SfrRef(sfr::kTmod) >> (timer * 4)) & 3;
  std::uint8_t& tl = SfrRef(timer == 0 ? sfr::kTl0 : timer == 1 ? sfr::kTl1 : sfr::kTh0);
  std::uint8_t& th = SfrRef(timer == 1 ? sfr::kTh1 : sfr::kTh0);
  std::uint64_t first, period, overflows = 0;
  switch (mode) {
    case 0: {  // 13 bits: TL's low five bits below TH
      // TL's upper three bits are left undefined by the datasheet; they
      // keep their value until a carry out of bit 4 clears them.
      const std::uint64_t value = unsigned{th} << 5 | (tl & 0x1F);
      const std::uint64_t total = value + counts;
      first = 8192 - value;
      period = 8192;
      overflows = total >> 13;
      const bool carried = (tl & 0x1Fu) + counts > 0x1F;
      th = static_cast<std::uint8_t>((total >> 5) & 0xFF);
      tl = static_cast<std::uint8_t>(carried ? (total & 0x1F) : ((tl & 0xE0) | (total & 0x1F)));
      break;
    }
    case 1: {
      const std::uint64_t total = (unsigned{th} << 8 | tl) + counts;
      first = 65536 - (unsigned{th} << 8 | tl);
      period = 65536;
      overflows = total >> 16;
      th = static_cast<std::uint8_t>(total >> 8);
      tl = static_cast<std::uint8_t>(total);
      break;
    }
    case 2:
      first = 256u - tl;
      period = 256u - th;
      if (counts < first) {
        tl = static_cast<std::uint8_t>(tl + counts);
      } else {
        overflows = 1 + (counts - first) / period;
        tl = static_cast<std::uint8_t>(th + (counts - first) % period);
      }
      break;
    default: {  // mode 3: an 8-bit counter without reload (TL0, or TH0 as "timer 2")
      const std::uint64_t total = tl + counts;
      first = 256u - tl;
      period = 256;
      overflows = total >> 8;
      tl = static_cast<std::uint8_t>(total);
      break;
    }
  }
  if (overflows) TimerOverflows(timer, base, first, period, overflows, 1);
}

void Cpu::CountTimer2(std::uint64_t base, std::uint64_t counts, int per_cycle) {
  std::uint8_t& tl = SfrRef(sfr::kTl2);
  std::uint8_t& th = SfrRef(sfr::kTh2);
  const std::uint8_t t2con = SfrRef(sfr::kT2con);
  const unsigned value = unsigned{th} << 8 | tl;
  const std::uint64_t first = 65536 - value;
  if (counts < first) {
    th = static_cast<std::uint8_t>((value + counts) >> 8);
    tl = static_cast<std::uint8_t>(value + counts);
    return;
  }
  // Auto-reload and the baud rate generator start again from RCAP2;
  // capture mode from 0.
  const bool reload = (t2con & (kRclk | kTclk)) || !(t2con & kCpRl2);
  const unsigned start = reload ? (unsigned{SfrRef(sfr::kRcap2h)} << 8 | SfrRef(sfr::kRcap2l)) : 0;
  const std::uint64_t period = 65536 - start;
  const std::uint64_t overflows = 1 + (counts - first) / period;
  const unsigned next = start + static_cast<unsigned>((counts - first) % period);
  th = static_cast<std::uint8_t>(next >> 8);
  tl = static_cast<std::uint8_t>(next);
  TimerOverflows(3, base, first, period, overflows, per_cycle);
}

bool Cpu::RxQuiet() const {
  const std::uint8_t scon = sfr_[sfr::kScon - 0x80];
  return rx_bit_ < 0 && !rx_edge_pending_ && rxd_bit_ < 0 &&
         (rxd_queue_.empty() || !(scon & kRen) || !(scon & (kSm0 | kSm1)));
}

bool Cpu::SerialQuiet() const { return !tx_requested_ && tx_bit_ < 0 && RxQuiet(); }

void Cpu::TimerOverflows(int timer, std::uint64_t base, std::uint64_t first, std::uint64_t period,
                         std::uint64_t count, int per_cycle) {
  maybe_request_ = true;
  std::uint8_t& tcon = SfrRef(sfr::kTcon);
  const std::uint8_t scon = SfrRef(sfr::kScon);
  const bool clocked_mode = (scon & kSm1) != 0;  // modes 1 and 3 take their baud rate from a timer
  const std::uint8_t t2con = is8052() ? SfrRef(sfr::kT2con) : 0;
  bool tx = false, rx = false, halved = false;
  switch (timer) {
    case 0: tcon |= kTf0; return;
    case 2: tcon |= kTf1; return;  // TH0 in mode 3
    case 1:
      if ((SfrRef(sfr::kTmod) & 3) != 3) tcon |= kTf1;
      tx = clocked_mode && !(t2con & kTclk);
      rx = clocked_mode && !(t2con & kRclk);
      halved = !(SfrRef(sfr::kPcon) & kSmod);
      break;
    default:  // timer 2
      if (!(t2con & (kRclk | kTclk))) {
        SfrRef(sfr::kT2con) |= kTf2;
        return;
      }
      tx = clocked_mode && (t2con & kTclk);
      rx = clocked_mode && (t2con & kRclk);
      break;
  }
  if (!tx && !rx) return;
  // The overflows that can only move the sample clocks on: all of them
  // when this clock sends and receives nothing; while a byte goes out and
  // nothing comes in, those before the next bit boundary.
  const bool rx_quiet = !rx || RxQuiet();
  const bool tx_idle = !tx || (!tx_requested_ && tx_bit_ < 0);
  std::uint64_t quiet = 0;
  if (rx_quiet && tx_idle) {
    quiet = count;
  } else if (rx_quiet) {
    const std::uint64_t ticks_before_boundary = 15u - tx_div16_;
    quiet = std::min<std::uint64_t>(
        count, halved ? 2 * ticks_before_boundary + (t1_half_ ? 0 : 1) : ticks_before_boundary);
  }
  if (quiet) {
    std::uint64_t ticks = quiet;
    if (halved) {
      ticks = (quiet + (t1_half_ ? 1 : 0)) / 2;
      t1_half_ = ((quiet + (t1_half_ ? 1 : 0)) & 1) != 0;
    }
    if (tx) tx_div16_ = static_cast<std::uint8_t>((tx_div16_ + ticks) & 15);
  }
  const auto step = static_cast<std::uint64_t>(per_cycle);
  for (std::uint64_t i = quiet, counts = first + quiet * period; i < count; ++i, counts += period) {
    SerialClock(base + (counts + step - 1) / step, tx, rx, halved);
  }
}

void Cpu::SerialClock(std::uint64_t cycle, bool tx, bool rx, bool halved) {
  if (halved) {
    t1_half_ = !t1_half_;
    if (t1_half_) return;
  }
  SerialSampleTick(cycle, tx, rx);
}

void Cpu::PlanNextEvent() {
  std::uint64_t next = ~std::uint64_t{0};
  const std::uint8_t tcon = SfrRef(sfr::kTcon);
  const std::uint8_t tmod = SfrRef(sfr::kTmod);
  const std::uint8_t scon = SfrRef(sfr::kScon);
  const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
  const bool serial_busy = !SerialQuiet();
  // Modes 0 and 2 shift on the machine cycle, not on a timer.
  if (mode0_count_ >= 0 ||
      ((scon & (kSm0 | kSm1)) == kSm0 && (tx_requested_ || tx_bit_ >= 0 || rx_bit_ >= 0 || rxd_bit_ >= 0 || (scon & kRen)))) {
    next = cycles_ + 1;
  }
  const std::uint8_t pins = PortPins(3);
  auto at = [&](std::uint64_t counts, int per_cycle) {
    next = std::min(next, cycles_ + (counts + static_cast<std::uint64_t>(per_cycle) - 1) / static_cast<std::uint64_t>(per_cycle));
  };
  // Ticks of the serial port's 16-times clock until it next does something.
  const std::uint64_t ticks = (tx_requested_ || tx_bit_ >= 0) && rx_bit_ < 0 && !rx_edge_pending_ && rxd_bit_ < 0
                                  ? static_cast<std::uint64_t>(16 - tx_div16_)
                                  : 1;
  const bool clocked_mode = (scon & kSm1) != 0;
  const std::uint8_t t2con = is8052() ? SfrRef(sfr::kT2con) : 0;
  if ((tcon & kTr0) && !(tmod & kCounter0) && (!(tmod & kGate0) || (pins & 0x04)) && !(tcon & kTf0)) {
    at(CountsToOverflow(0, 1), 1);
  }
  if (mode0 == 3 && (tcon & kTr1) && !(tcon & kTf1)) at(CountsToOverflow(2, 1), 1);
  const bool run1 = (tcon & kTr1) != 0;
  if (run1 && mode1 != 3 && !(tmod & kCounter1) && (!(tmod & kGate1) || (pins & 0x08))) {
    if (mode0 != 3 && !(tcon & kTf1)) at(CountsToOverflow(1, 1), 1);
    if (serial_busy && clocked_mode && (t2con & (kRclk | kTclk)) != (kRclk | kTclk)) {
      const std::uint64_t overflows = (SfrRef(sfr::kPcon) & kSmod) ? ticks : 2 * ticks - (t1_half_ ? 1 : 0);
      at(CountsToOverflow(1, overflows), 1);
    }
  }
  if ((t2con & kTr2) && !(t2con & kCt2)) {
    if (t2con & (kRclk | kTclk)) {
      if (serial_busy && clocked_mode) at(CountsToOverflow(3, ticks), 6);
    } else if (!(t2con & kTf2)) {
      at(CountsToOverflow(3, 1), 1);
    }
  }
  next_event_ = std::max(next, cycles_ + 1);
}

// ---- The serial port.

void Cpu::StartTransmit(std::uint8_t value) {
  const std::uint8_t scon = SfrRef(sfr::kScon);
  if ((scon & (kSm0 | kSm1)) == 0) {
    mode0_count_ = 0;
    mode0_receiving_ = false;
    mode0_shift_ = value;
  } else {
    tx_shift_ = static_cast<std::uint16_t>(value | ((scon & kSm0) && (scon & kTb8) ? 0x100 : 0));
    tx_requested_ = true;
  }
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
  // The receiver and the terminal's line have nothing to do until a byte
  // waits to be sent or RXD falls.
  if (rx && (rx_bit_ >= 0 || rx_edge_pending_ || rxd_bit_ >= 0 || !rxd_queue_.empty())) {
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
    if (tx_requested_) TransmitBitBoundary(cycle);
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
  const bool fell = rx_edge_pending_;
  rx_edge_pending_ = false;
  if (rx_bit_ < 0) {
    // A fall since the last sample counts even when samples were skipped
    // while the line stayed quiet.
    if ((scon & kRen) && (rx_last_level_ || fell) && !level) {
      rx_bit_ = 0;
      rx_div16_ = 0;
      rx_votes_ = 0;
      rx_shift_ = 0;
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
  if ((fell & 0x10) && (tcon & kTr0) && (tmod & kCounter0) && (!(tmod & kGate0) || (pins & 0x04))) CountTimer(0, cycle, 1);
  if ((fell & 0x20) && (tmod & kCounter1) && (tmod & 0x30) != 0x30 && (!(tmod & kGate1) || (pins & 0x08)) &&
      (tcon & kTr1))
    CountTimer(1, cycle, 1);
  // The receiver looks for a start bit at its next sample.
  const std::uint8_t scon = SfrRef(sfr::kScon);
  if ((fell & 0x01) && rx_bit_ < 0 && (scon & kRen) && (scon & (kSm0 | kSm1))) rx_edge_pending_ = true;
  if (((before ^ pins) & 0x02) && listener_) listener_->OnTxd(cycle, (pins & 0x02) != 0);

  if (is8052()) {
    const std::uint8_t p1 = PortPins(1);
    const auto fell1 = static_cast<std::uint8_t>(last_p1_pins_ & ~p1);
    last_p1_pins_ = p1;
    std::uint8_t& t2con = SfrRef(sfr::kT2con);
    if ((fell1 & 0x01) && (t2con & kTr2) && (t2con & kCt2)) CountTimer2(cycle, 1, 1);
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
