#pragma once
// The board's buzzer as the learner hears it: the level changes of its pin,
// each at its time, made into mono audio samples for the player to play.
// Pure logic: the board says when the pin changes and how far the sound is
// wanted; the player (the desktop's or the browser's) only plays what comes
// out.
//
// The sound follows the pin's edges at their own times, between samples
// too, so a tone's pitch is the rate the program toggles the pin at, not
// that rate rounded to the sample clock. Each sample is the drive's average
// over the two sample periods around it, weighted by a triangle (the
// two-point polynomial band-limited step): a square wave's harmonics above
// half the sample rate are mostly filtered out before they can fold back
// into the audible range as false notes. Then a high-pass far below
// anything a buzzer can sound takes out the drive's steady part: a pin left
// high or left low is silence, its step a click that dies away.
//
// Times are nanoseconds of the board's time. Sample k stands for the instant
// k / rate seconds, heard one sample period late (the triangle needs the
// period after it). The buzzer is a plain value: a copy is its whole state,
// pending edges included, so the board's snapshots may hold it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace board51 {

enum class BuzzerKind {
  // A magnetic transducer behind a transistor: it sounds the square wave the
  // program makes on its pin, at the program's own rate. Like the active
  // one it is driven through a PNP transistor, the coil on while the pin is
  // low.
  kPassive,
  // A buzzer with an oscillator of its own: its fixed tone while the pin is
  // low (the PNP transistor on), nothing while the pin is high, however the
  // program toggles the pin.
  kActive,
};

class Buzzer {
 public:
  // The active buzzer's tone: the ones sold for these boards sound at about
  // 2.3 kHz, near their transducer's resonance. Its oscillator starts each
  // time the pin goes low.
  static constexpr double kActiveToneHz = 2300;

  // The edges not yet heard wait in a queue of sample periods, one entry
  // for every period that has edges. The edges of one period are added up
  // into its entry exactly (all a sample hears of them is how long the pin
  // was low in the period, weighted by the triangle), so a program toggling
  // its pin every machine cycle fills the queue no faster than one that
  // toggles once a period. The queue holds this many periods: about 43 ms
  // at 48 kHz, more than a frame of the board. A board that runs further
  // ahead of its sound without rendering loses the oldest periods first:
  // their edges are never heard, the sound keeping the pin's earlier level
  // up to the first period still queued.
  static constexpr std::size_t kMaxPending = 2048;

  // The sample rates taken: a rate outside is brought to the nearer end. At
  // 8 kHz the active buzzer's half-cycle is still longer than a sample
  // period, which its queue entries rely on.
  static constexpr int kMinSampleRate = 8'000;
  static constexpr int kMaxSampleRate = 768'000;

  // A buzzer whose pin is high at time 0, as the 8051's reset leaves a port
  // pin: silent.
  Buzzer(BuzzerKind kind, int sampleRate);

  // The pin is `high` or low from `time` on. A level it already has is no
  // edge. The edges come in time order, each before the Render or Silence
  // whose span holds it; one that comes after its time has been rendered is
  // too late to be heard there and is taken as made at the sound's present,
  // where it still sets the pin's level.
  void Edge(std::uint64_t time, bool high);

  // Appends the samples for the board's time from the last Render, Silence
  // or Restart up to `until` (the samples whose instants come before it)
  // and returns how many. A time not after the last is an empty span.
  std::size_t Render(std::uint64_t until, std::vector<float>& out);

  // The same span, unheard: while the board is paused or going back and
  // whenever the sound is off. The edges in it set the pin's level and are
  // let go, and what was sounding stops, so nothing of it bursts out when
  // the sound goes on again; the pin's level is heard from `until` on as if
  // it had always been there (an active buzzer with its pin low starts its
  // tone there). No work per sample. Returns how many samples the span had,
  // for a player that keeps its stream going with silence.
  std::size_t Silence(std::uint64_t until);

  // The board's time has jumped (gone back to an earlier point, or begun
  // again): the sound starts afresh at `time` with the pin `high` or low,
  // silently, and every pending edge is let go.
  void Restart(std::uint64_t time, bool high);

  BuzzerKind kind() const { return kind_; }
  int sample_rate() const { return static_cast<int>(rate_); }
  // The pin as the last edge left it.
  bool pin() const { return !latest_low_; }
  // How far the sound has gone: the `until` of the last Render or Silence,
  // or the time of the last Restart.
  std::uint64_t rendered() const { return rendered_; }
  // The sample periods with edges not yet heard (at most kMaxPending).
  std::size_t pending() const { return pending_.size(); }

 private:
  // A sample period's edges, added up. Period k is the stretch of time
  // after sample k - 1's instant up to sample k's; u runs from 0 to 1 over it.
  struct Period {
    std::uint64_t index = 0;
    double first = 0;  // u of the period's first edge: before it the drive is as it was
    double on = 0;     // u of the last edge that took the pin low
    double low0 = 0;   // from `first` on: the time the pin was low, weighted by 1 - u
    double low1 = 0;   // and weighted by u
    bool low = false;  // the pin at the period's end
  };
  // Where an instant falls: its period and its u in it (0 < u <= 1).
  struct Place {
    std::uint64_t index;
    double at;
  };
  Place PlaceOf(std::uint64_t time) const;
  // The next sample, with the period due now (null: no edges in it).
  float Sample(const Period* period);
  // Nothing sounding, nothing left over: every sample until the next edge
  // is 0, exactly.
  bool Quiet() const;
  // Stops what was sounding, leaving the pin's level as if it had always been.
  void Hush();

  BuzzerKind kind_;
  std::uint32_t rate_;
  double half_cycle_;  // the active buzzer's half-cycle, in sample periods
  double pole_;        // the high-pass's

  // The edges' side.
  std::deque<Period> pending_;
  bool latest_low_ = false;
  std::uint64_t latest_time_ = 0;

  // The sound's side.
  std::uint64_t rendered_ = 0;
  std::uint64_t next_ = 0;  // the next sample's index
  bool low_ = false;        // the pin where the sound stands
  double drive_ = 0;        // the transducer's drive there
  bool ringing_ = false;    // the active buzzer's oscillator running
  double due_ = 0;          // its next half-cycle's u, in the period due
  double carry_ = 0;        // the last period's share in the next sample
  double filter_in_ = 0;    // the high-pass's last input and output
  double filter_out_ = 0;
};

}  // namespace board51
