#include "board51/buzzer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace board51 {
namespace {

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

// The high-pass's corner: below a buzzer's lowest notes, so a tone keeps
// its shape, and quick enough that a step of the pin has died away within
// a fifth of a second.
constexpr double kHighPassHz = 20;

// The active buzzer's oscillator swings its transducer both ways around
// rest: a square of this height either side of 0, so switching it on or off
// moves nothing steady and the high-pass has no thump to let through. From
// rest to either side is then half the passive buzzer's 0 to 1, and both
// sound as loud.
constexpr double kSwing = 0.5;

// After the high-pass the sound stays within -1..1; a square wave that loud
// is harsh, and the player mixes it with whatever else it plays.
constexpr double kLevel = 0.5;

// A high-pass output this small is silence: set to 0, it lets a pin that
// has stood still long enough be rendered as zeros with no work per sample
// (and keeps the filter out of subnormal numbers).
constexpr double kFlush = 1e-9;

// What a drive of `level` held over [from, to) of a period gives the sample
// at its end (weight 1 - u) and the one after (weight u).
struct Share {
  double end = 0;
  double after = 0;
  void Hold(double level, double from, double to) {
    end += level * ((1 - from) * (1 - from) - (1 - to) * (1 - to)) / 2;
    after += level * (to * to - from * from) / 2;
  }
};

}  // namespace

Buzzer::Buzzer(BuzzerKind kind, int sampleRate)
    : kind_(kind),
      rate_(static_cast<std::uint32_t>(std::clamp(sampleRate, kMinSampleRate, kMaxSampleRate))),
      half_cycle_(rate_ / (2 * kActiveToneHz)),
      pole_(std::exp(-2 * std::numbers::pi * kHighPassHz / rate_)) {
  Hush();
}

Buzzer::Place Buzzer::PlaceOf(std::uint64_t time) const {
  // time * rate / 1e9 samples, in whole seconds and the rest so that no
  // product overflows, even after months of the board's time.
  const std::uint64_t scaled = time % kNsPerSecond * rate_;
  const std::uint64_t whole = time / kNsPerSecond * rate_ + scaled / kNsPerSecond;
  const std::uint64_t part = scaled % kNsPerSecond;
  // An instant on a sample's own is the end of the period up to it.
  if (part == 0) return {whole, 1.0};
  return {whole + 1, static_cast<double>(part) / kNsPerSecond};
}

void Buzzer::Edge(std::uint64_t time, bool high) {
  const bool low = !high;
  if (low == latest_low_) return;
  latest_low_ = low;
  time = std::max({time, rendered_, latest_time_});
  latest_time_ = time;

  const Place place = PlaceOf(time);
  const double u = place.at;
  if (pending_.empty() || pending_.back().index != place.index) {
    if (pending_.size() == kMaxPending) pending_.pop_front();
    // From its first edge on, the period's sums start from the level the
    // pin had before it.
    Period fresh;
    fresh.index = place.index;
    fresh.first = u;
    if (!low) {
      fresh.low0 = (1 - u) * (1 - u) / 2;
      fresh.low1 = (1 - u * u) / 2;
    }
    pending_.push_back(fresh);
  }
  // The pin low from here to the period's end, or no longer low from here:
  // a later edge in the period takes back the rest of it.
  Period& period = pending_.back();
  const double sign = low ? 1 : -1;
  period.low0 += sign * (1 - u) * (1 - u) / 2;
  period.low1 += sign * (1 - u * u) / 2;
  if (low) period.on = u;
  period.low = low;
}

std::size_t Buzzer::Render(std::uint64_t until, std::vector<float>& out) {
  rendered_ = std::max(rendered_, until);
  const std::uint64_t end = PlaceOf(rendered_).index;
  if (end <= next_) return 0;
  const std::size_t count = static_cast<std::size_t>(end - next_);
  while (next_ < end) {
    const bool due = !pending_.empty() && pending_.front().index == next_;
    if (!due && Quiet()) {
      const std::uint64_t stop = pending_.empty() ? end : std::min(end, pending_.front().index);
      out.insert(out.end(), static_cast<std::size_t>(stop - next_), 0.0f);
      next_ = stop;
      continue;
    }
    out.push_back(Sample(due ? &pending_.front() : nullptr));
    if (due) pending_.pop_front();
    ++next_;
  }
  return count;
}

float Buzzer::Sample(const Period* period) {
  // The drive as it was, with the oscillator's turns, up to the period's
  // first edge; from there on the period's own sums.
  const double edge = period ? period->first : 1.0;
  Share share;
  double from = 0;
  while (ringing_ && due_ < edge) {
    share.Hold(drive_, from, due_);
    from = due_;
    drive_ = drive_ > 0 ? -kSwing : kSwing;
    due_ += half_cycle_;
  }
  share.Hold(drive_, from, edge);
  if (period) {
    low_ = period->low;
    if (kind_ == BuzzerKind::kPassive) {
      share.end += period->low0;
      share.after += period->low1;
      drive_ = low_ ? 1 : 0;
    } else {
      // The oscillator starts on its positive half at each edge that takes
      // the pin low; its first turn is more than a period later, so within
      // the period the drive is the pin's lowness.
      share.end += kSwing * period->low0;
      share.after += kSwing * period->low1;
      drive_ = low_ ? kSwing : 0;
      ringing_ = low_;
      due_ = period->on + half_cycle_;
    }
  }
  if (ringing_) due_ -= 1;

  const double x = carry_ + share.end;
  carry_ = share.after;
  double y = x - filter_in_ + pole_ * filter_out_;
  if (std::abs(y) < kFlush) y = 0;
  filter_in_ = x;
  filter_out_ = y;
  return static_cast<float>(kLevel * y);
}

bool Buzzer::Quiet() const {
  // A steady drive gives each sample half of it from either side: the
  // sample is the drive, and the high-pass, at rest on it, gives 0.
  return !ringing_ && carry_ == drive_ / 2 && filter_in_ == drive_ && filter_out_ == 0;
}

std::size_t Buzzer::Silence(std::uint64_t until) {
  rendered_ = std::max(rendered_, until);
  const std::uint64_t end = PlaceOf(rendered_).index;
  while (!pending_.empty() && pending_.front().index < end) {
    low_ = pending_.front().low;
    pending_.pop_front();
  }
  const std::size_t count = static_cast<std::size_t>(end - next_);
  next_ = end;
  Hush();
  return count;
}

void Buzzer::Restart(std::uint64_t time, bool high) {
  pending_.clear();
  latest_low_ = low_ = !high;
  rendered_ = latest_time_ = time;
  next_ = PlaceOf(time).index;
  Hush();
}

void Buzzer::Hush() {
  if (kind_ == BuzzerKind::kPassive) {
    drive_ = low_ ? 1 : 0;
    ringing_ = false;
  } else {
    // At rest; with the pin low the oscillator starts at once.
    drive_ = 0;
    ringing_ = low_;
    due_ = 0;
  }
  carry_ = drive_ / 2;
  filter_in_ = drive_;
  filter_out_ = 0;
}

}  // namespace board51
