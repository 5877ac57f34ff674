// The buzzer's sound from its pin's edges: the pitch the samples carry
// against the rate the pin toggles at, the active buzzer's own tone, the
// harmonics kept from folding back, silence for a still pin and for spans
// the board leaves unheard, the same samples however the board cuts its
// renders, copies that go on alike, and a pin toggled absurdly fast.
#include "board51/buzzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

namespace board51 {
namespace {

constexpr std::uint64_t kUs = 1'000;
constexpr std::uint64_t kMs = 1'000'000;
constexpr std::uint64_t kSecond = 1'000'000'000;
constexpr std::uint64_t kFrame = kSecond / 60;  // how far the board runs between renders
constexpr int kRate = 48'000;

struct PinEdge {
  std::uint64_t time;
  bool high;
};
using Edges = std::vector<PinEdge>;

// A program toggling the pin with a square wave of `hz` from `start` (going
// low first) until `stop`, each edge at its nanosecond.
Edges Square(double hz, std::uint64_t start, std::uint64_t stop) {
  Edges edges;
  const double half = kSecond / (2 * hz);
  for (std::uint64_t i = 0;; ++i) {
    const std::uint64_t time = start + static_cast<std::uint64_t>(std::llround(static_cast<double>(i) * half));
    if (time >= stop) break;
    edges.push_back({time, i % 2 == 1});
  }
  return edges;
}

// A program that holds the pin low for `low` and high for `high`, again
// and again, from `start` until `stop`.
Edges Beeps(std::uint64_t low, std::uint64_t high, std::uint64_t start, std::uint64_t stop) {
  Edges edges;
  for (std::uint64_t at = start; at < stop; at += low + high) {
    edges.push_back({at, false});
    if (high > 0 && at + low < stop) edges.push_back({at + low, true});
  }
  return edges;
}

Edges Joined(Edges a, const Edges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The edges made from `from` until `to`.
void Give(Buzzer& buzzer, const Edges& edges, std::uint64_t from, std::uint64_t to) {
  for (const PinEdge& e : edges) {
    if (e.time >= from && e.time < to) buzzer.Edge(e.time, e.high);
  }
}

// The board's way: it runs a stretch, giving the edges it made, and then
// renders up to where it stands. `step` gives each stretch's length.
std::vector<float> Play(Buzzer& buzzer, const Edges& edges, std::uint64_t from, std::uint64_t until,
                        const std::function<std::uint64_t()>& step) {
  std::vector<float> out;
  auto next = std::find_if(edges.begin(), edges.end(), [&](const PinEdge& e) { return e.time >= from; });
  for (std::uint64_t at = from; at < until;) {
    at = std::min(until, at + step());
    for (; next != edges.end() && next->time < at; ++next) buzzer.Edge(next->time, next->high);
    buzzer.Render(at, out);
  }
  return out;
}

std::vector<float> Play(Buzzer& buzzer, const Edges& edges, std::uint64_t from, std::uint64_t until) {
  return Play(buzzer, edges, from, until, [] { return kFrame; });
}

std::size_t SampleAt(std::uint64_t time, int rate = kRate) {
  return static_cast<std::size_t>(time * static_cast<std::uint64_t>(rate) / kSecond);
}

std::span<const float> Stretch(const std::vector<float>& samples, std::uint64_t from, std::uint64_t to,
                               int rate = kRate) {
  const std::size_t begin = std::min(samples.size(), SampleAt(from, rate));
  const std::size_t end = std::min(samples.size(), SampleAt(to, rate));
  return std::span<const float>(samples).subspan(begin, end - begin);
}

// The fundamental from the rising zero crossings, each placed between its
// two samples by straight-line interpolation: periods counted over the time
// they took. 0 with fewer than two crossings.
double Fundamental(std::span<const float> samples, int rate) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if (a < 0 && b >= 0) {
      const double at = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) / (last - first) * rate;
}

double Rms(std::span<const float> samples) {
  double sum = 0;
  for (const float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

double Peak(std::span<const float> samples) {
  double peak = 0;
  for (const float s : samples) peak = std::max(peak, std::abs(static_cast<double>(s)));
  return peak;
}

// The amplitude of the component at `hz`, through a Hann window so that the
// loud components elsewhere do not leak into it.
double Amplitude(std::span<const float> samples, int rate, double hz) {
  double re = 0;
  double im = 0;
  double weights = 0;
  const double n = static_cast<double>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (n - 1));
    const double angle = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += w * samples[i] * std::cos(angle);
    im -= w * samples[i] * std::sin(angle);
    weights += w;
  }
  return 2 * std::hypot(re, im) / weights;
}

// ---- Pitch

struct PitchCase {
  const char* name;
  int rate;
  double hz;  // the pin's square wave: two edges a period
};

TEST(BuzzerPitch, PassiveSoundsAtThePinsOwnRate) {
  const PitchCase cases[] = {
      {"middle C", kRate, 261.63},
      {"A above it", kRate, 440},
      {"1 kHz", kRate, 1000},
      {"4 kHz", kRate, 4000},
      {"A at 44.1 kHz", 44'100, 440},
      {"an odd 3137.7 Hz at 44.1 kHz", 44'100, 3137.7},
  };
  for (const PitchCase& each : cases) {
    Buzzer buzzer(BuzzerKind::kPassive, each.rate);
    const std::vector<float> out = Play(buzzer, Square(each.hz, 3 * kMs + 17, kSecond), 0, kSecond);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(each.rate)) << each.name;
    // From 100 ms on, past the pin's first step.
    const std::span<const float> tone = Stretch(out, 100 * kMs, kSecond, each.rate);
    EXPECT_NEAR(Fundamental(tone, each.rate), each.hz, 0.005 * each.hz) << each.name;
    EXPECT_GT(Rms(tone), 0.15) << each.name;
    EXPECT_LE(Peak(out), 1.0) << each.name;
  }
}

struct FoldCase {
  const char* name;
  double hz;
  double folded;  // where a harmonic above half the sample rate would land
};

TEST(BuzzerPitch, HighTonesDoNotFoldBackIntoLowNotes) {
  // Sampled as it stands, a square wave's harmonics above 24 kHz land in
  // the audible range a third, a fifth, a seventh as loud as the tone.
  const FoldCase cases[] = {
      {"17 kHz: its third harmonic at 51 kHz", 17'000, 3'000},
      {"9 kHz: its fifth at 45 kHz", 9'000, 3'000},
      {"13 kHz: its seventh at 91 kHz", 13'000, 5'000},
  };
  for (const FoldCase& each : cases) {
    Buzzer buzzer(BuzzerKind::kPassive, kRate);
    const std::vector<float> out = Play(buzzer, Square(each.hz, 1 * kMs, kSecond), 0, kSecond);
    const std::span<const float> tone = Stretch(out, 200 * kMs, 700 * kMs);
    const double fundamental = Amplitude(tone, kRate, each.hz);
    EXPECT_GT(fundamental, 0.1) << each.name;
    EXPECT_LT(Amplitude(tone, kRate, each.folded), 0.01 * fundamental) << each.name;
  }
}

// ---- The active buzzer

struct ActiveCase {
  const char* name;
  std::uint64_t low;
  std::uint64_t high;
  std::uint64_t rewrite;  // the program writes the level it has this often (0: never)
};

TEST(BuzzerActive, SoundsItsOwnToneWhileThePinIsLowAndNothingWhileHigh) {
  const ActiveCase cases[] = {
      {"held low", kSecond, 0, 0},
      {"beeping 200 ms on, 200 off", 200 * kMs, 200 * kMs, 0},
      {"100 ms on, 50 off", 100 * kMs, 50 * kMs, 0},
      {"37 ms on, 23 off", 37 * kMs, 23 * kMs, 0},
      {"held low, written low again every 100 us", kSecond, 0, 100 * kUs},
      {"beeping, each level written again every 30 us", 60 * kMs, 40 * kMs, 30 * kUs},
  };
  const std::uint64_t start = 10 * kMs + 123;
  for (const ActiveCase& each : cases) {
    Edges edges = Beeps(each.low, each.high, start, kSecond);
    if (each.rewrite > 0) {
      Edges rewritten;
      for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::uint64_t end = i + 1 < edges.size() ? edges[i + 1].time : kSecond;
        for (std::uint64_t at = edges[i].time; at < end; at += each.rewrite) rewritten.push_back({at, edges[i].high});
      }
      edges = rewritten;
    }
    Buzzer buzzer(BuzzerKind::kActive, kRate);
    const std::vector<float> out = Play(buzzer, edges, 0, kSecond);
    EXPECT_EQ(Peak(Stretch(out, 0, start)), 0) << each.name;
    for (std::uint64_t at = start; at < kSecond; at += each.low + each.high) {
      const std::uint64_t off = std::min(kSecond, at + each.low);
      const std::span<const float> on = Stretch(out, at + 2 * kMs, off - 1 * kMs);
      EXPECT_NEAR(Fundamental(on, kRate), Buzzer::kActiveToneHz, 0.005 * Buzzer::kActiveToneHz)
          << each.name << " at " << at / kMs << " ms";
      EXPECT_GT(Rms(on), 0.15) << each.name << " at " << at / kMs << " ms";
      if (off < kSecond) {
        EXPECT_LT(Rms(Stretch(out, off + 3 * kMs, std::min(kSecond, off + each.high))), 0.002)
            << each.name << " at " << off / kMs << " ms";
      }
    }
  }
}

// ---- Silence

struct SteadyCase {
  const char* name;
  BuzzerKind kind;
  Edges edges;
  std::uint64_t quiet;  // zeros from here on
};

TEST(BuzzerSilence, APinLeftStillIsSilence) {
  const SteadyCase cases[] = {
      {"passive, never moved", BuzzerKind::kPassive, {}, 0},
      {"active, never moved (high)", BuzzerKind::kActive, {}, 0},
      {"passive, taken low and left there", BuzzerKind::kPassive, {{5 * kMs, false}}, 250 * kMs},
      {"passive, a tone ending high", BuzzerKind::kPassive, Square(880, 5 * kMs, 105 * kMs), 400 * kMs},
      {"passive, a tone ending low", BuzzerKind::kPassive,
       Joined(Square(880, 5 * kMs, 105 * kMs), {{105 * kMs, false}}), 400 * kMs},
      {"active, a beep", BuzzerKind::kActive, {{5 * kMs, false}, {55 * kMs, true}}, 300 * kMs},
      {"active, toggled and left high", BuzzerKind::kActive, Joined(Square(440, 5 * kMs, 50 * kMs), {{50 * kMs, true}}),
       300 * kMs},
  };
  for (const SteadyCase& each : cases) {
    Buzzer buzzer(each.kind, kRate);
    const std::vector<float> out = Play(buzzer, each.edges, 0, kSecond);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kRate)) << each.name;
    EXPECT_EQ(Peak(Stretch(out, each.quiet, kSecond)), 0) << each.name;
    // A step dies away: a tenth of a second after the last edge it is far
    // below hearing.
    const std::uint64_t last = each.edges.empty() ? 0 : each.edges.back().time;
    EXPECT_LT(Peak(Stretch(out, last + 100 * kMs, kSecond)), 1e-4) << each.name;
    EXPECT_LE(Peak(out), 0.5) << each.name;
  }
}

struct UnheardCase {
  const char* name;
  BuzzerKind kind;
  Edges edges;        // the program's, throughout
  bool sounds_after;  // the pin's level after the span sounds (an active buzzer's low pin)
};

TEST(BuzzerSilence, NothingOfAnUnheardSpanIsHeardLater) {
  // Heard up to 0.5 s, the sound off until 1.5 s while the program runs on,
  // heard again until 2.5 s.
  const UnheardCase cases[] = {
      {"passive, a tone stopping high while unheard", BuzzerKind::kPassive,
       Joined(Square(1000, 1 * kMs, 1200 * kMs), {{1200 * kMs, true}}), false},
      {"passive, a tone stopping low while unheard", BuzzerKind::kPassive,
       Joined(Square(1000, 1 * kMs, 1200 * kMs), {{1200 * kMs, false}}), false},
      {"active, beeping, stopping high while unheard", BuzzerKind::kActive, Beeps(30 * kMs, 20 * kMs, 0, 1200 * kMs),
       false},
      {"active, the pin low from the unheard span on", BuzzerKind::kActive,
       Beeps(2 * kSecond, 0, 1100 * kMs, 1200 * kMs), true},
  };
  for (const UnheardCase& each : cases) {
    Buzzer buzzer(each.kind, kRate);
    Play(buzzer, each.edges, 0, 500 * kMs);
    Give(buzzer, each.edges, 500 * kMs, 1500 * kMs);
    EXPECT_EQ(buzzer.Silence(1500 * kMs), static_cast<std::size_t>(kRate)) << each.name;
    EXPECT_EQ(buzzer.pending(), 0u) << each.name;
    const std::vector<float> after = Play(buzzer, each.edges, 1500 * kMs, 2500 * kMs);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(kRate)) << each.name;
    if (each.sounds_after) {
      EXPECT_NEAR(Fundamental(Stretch(after, 0, 100 * kMs), kRate), Buzzer::kActiveToneHz,
                  0.005 * Buzzer::kActiveToneHz)
          << each.name;
    } else {
      EXPECT_EQ(Peak(after), 0) << each.name;
    }
  }
}

TEST(BuzzerSilence, APauseCutsTheSoundWhereItStands) {
  // The pin's step at 490 ms still ringing when the board pauses at 500 ms:
  // the pause cuts it, and the still pin is silence when the board goes on.
  Buzzer buzzer(BuzzerKind::kPassive, kRate);
  buzzer.Edge(490 * kMs, false);
  std::vector<float> before;
  buzzer.Render(500 * kMs, before);
  ASSERT_GT(Peak(Stretch(before, 499 * kMs, 500 * kMs)), 0.1);
  EXPECT_EQ(buzzer.Silence(500 * kMs), 0u);
  std::vector<float> after;
  buzzer.Render(600 * kMs, after);
  EXPECT_EQ(after.size(), SampleAt(100 * kMs));
  EXPECT_EQ(Peak(after), 0);
}

TEST(BuzzerSilence, APauseKeepsWhatTheBoardMadeBeforeIt) {
  // Rendered to 0.5 s while a tone plays, the board a frame further on when
  // it pauses: the rest of that frame is heard when it goes on, and then the
  // pin, left high, is silence.
  for (const BuzzerKind kind : {BuzzerKind::kPassive, BuzzerKind::kActive}) {
    Buzzer buzzer(kind, kRate);
    const Edges edges = Joined(Square(1000, 1 * kMs, 500 * kMs + kFrame), {{500 * kMs + kFrame, true}});
    Play(buzzer, edges, 0, 500 * kMs);
    Give(buzzer, edges, 500 * kMs, kSecond);
    EXPECT_EQ(buzzer.Silence(500 * kMs), 0u);
    EXPECT_GT(buzzer.pending(), 0u);
    std::vector<float> after;
    buzzer.Render(2 * kSecond, after);
    EXPECT_GT(Rms(Stretch(after, 0, kFrame)), 0.1);
    EXPECT_EQ(Peak(Stretch(after, kFrame + 500 * kMs, 1500 * kMs)), 0);
  }
}

struct RestartCase {
  const char* name;
  BuzzerKind kind;
  bool high;
};

TEST(BuzzerSilence, GoingBackStartsAfresh) {
  // Heard up to 1 s with a frame of edges still queued, the board goes back
  // to 0.4 s and runs on from there with the pin doing something else: the
  // sound is that of a buzzer begun at 0.4 s, nothing of the first run left.
  const RestartCase cases[] = {
      {"passive, back to a high pin", BuzzerKind::kPassive, true},
      {"passive, back to a low pin", BuzzerKind::kPassive, false},
      {"active, back to a high pin", BuzzerKind::kActive, true},
      {"active, back to a low pin", BuzzerKind::kActive, false},
  };
  for (const RestartCase& each : cases) {
    Buzzer buzzer(each.kind, kRate);
    const Edges first = Beeps(3 * kMs, 1 * kMs, 1 * kMs, kSecond + kFrame);
    Play(buzzer, first, 0, kSecond);
    Give(buzzer, first, kSecond, 2 * kSecond);
    buzzer.Restart(400 * kMs, each.high);
    EXPECT_EQ(buzzer.pending(), 0u) << each.name;
    EXPECT_EQ(buzzer.pin(), each.high) << each.name;

    Buzzer fresh(each.kind, kRate);
    fresh.Restart(400 * kMs, each.high);
    // A passive buzzer toggled at 700 Hz, an active one held low.
    const bool passive = each.kind == BuzzerKind::kPassive;
    const Edges second = passive ? Square(700, 450 * kMs + 333, 1400 * kMs) : Edges{{450 * kMs + 333, false}};
    const double hz = passive ? 700 : Buzzer::kActiveToneHz;
    const std::vector<float> again = Play(buzzer, second, 400 * kMs, 1400 * kMs);
    EXPECT_EQ(again.size(), static_cast<std::size_t>(kRate)) << each.name;
    EXPECT_EQ(again, Play(fresh, second, 400 * kMs, 1400 * kMs)) << each.name;
    EXPECT_NEAR(Fundamental(Stretch(again, 200 * kMs, kSecond), kRate), hz, 0.005 * hz) << each.name;
  }
}

TEST(BuzzerSilence, EdgesTooLateToBeHeardSetThePinWithoutABurst) {
  // A thousand edges from a stretch already rendered, the pin back where
  // it was: nothing to hear.
  // (The sound stands between two samples' instants.)
  const std::uint64_t now = kSecond + 7'777;
  Buzzer passive(BuzzerKind::kPassive, kRate);
  std::vector<float> rendered;
  passive.Render(now, rendered);
  Give(passive, Square(5000, 200 * kMs, 300 * kMs), 0, kSecond);
  ASSERT_TRUE(passive.pin());
  std::vector<float> after;
  passive.Render(1500 * kMs, after);
  ASSERT_FALSE(after.empty());
  EXPECT_LT(Peak(after), 1e-6);

  // The pin taken low in a stretch already rendered: an active buzzer
  // sounds from where the sound stands.
  Buzzer active(BuzzerKind::kActive, kRate);
  active.Render(now, rendered);
  active.Edge(500 * kMs, false);
  EXPECT_FALSE(active.pin());
  std::vector<float> tone;
  active.Render(1500 * kMs, tone);
  EXPECT_NEAR(Fundamental(tone, kRate), Buzzer::kActiveToneHz, 0.005 * Buzzer::kActiveToneHz);
  EXPECT_GT(Rms(Stretch(tone, 0, 10 * kMs)), 0.15);
}

// ---- The stream

// Edges at awkward times: tones, runs of edges closer than a sample, edges
// right on a sample's instant, two at one nanosecond, levels written again.
Edges AwkwardEdges(std::uint64_t until) {
  Edges edges;
  std::uint32_t seed = 12345;
  auto random = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  bool high = true;
  for (std::uint64_t at = 1 * kMs; at < until;) {
    switch (random(6)) {
      case 0:  // a sample's own instant: 1/48000 s is 62500 ns every third sample
        at = (at / 62'500 + 1) * 62'500;
        break;
      case 1:  // closer than a sample
        at += 1 + random(15 * kUs);
        break;
      case 2:  // two at once
        break;
      case 3:  // the level again
        edges.push_back({at, high});
        at += 1 + random(2 * kMs);
        continue;
      default:
        at += 50 * kUs + random(3 * kMs);
        break;
    }
    high = !high;
    edges.push_back({at, high});
  }
  return edges;
}

struct ChunkCase {
  const char* name;
  std::function<std::uint64_t()> step;
};

TEST(BuzzerStream, RenderedInPiecesTheSameAsAtOnce) {
  const std::uint64_t until = 600 * kMs;
  const Edges edges = AwkwardEdges(until);
  std::uint32_t seed = 99;
  const ChunkCase cases[] = {
      {"a frame at a time", [] { return kFrame; }},
      {"about a sample at a time", [] { return std::uint64_t{20'833}; }},
      {"a little over a sample", [] { return std::uint64_t{20'834}; }},
      {"997 ns at a time", [] { return std::uint64_t{997}; }},
      {"1 ms and 13 ns", [] { return 1 * kMs + 13; }},
      {"irregular, 1 ns to 5 ms",
       [&seed] {
         seed = seed * 1664525u + 1013904223u;
         return std::uint64_t{1} + (seed >> 8) % (5 * kMs);
       }},
  };
  for (const BuzzerKind kind : {BuzzerKind::kPassive, BuzzerKind::kActive}) {
    Buzzer whole(kind, kRate);
    for (const PinEdge& e : edges) whole.Edge(e.time, e.high);
    std::vector<float> once;
    whole.Render(until, once);
    ASSERT_EQ(once.size(), SampleAt(until));
    EXPECT_GT(Rms(once), 0.05);
    for (const ChunkCase& each : cases) {
      Buzzer pieces(kind, kRate);
      EXPECT_EQ(Play(pieces, edges, 0, until, each.step), once)
          << each.name << (kind == BuzzerKind::kPassive ? ", passive" : ", active");
    }
  }
}

TEST(BuzzerStream, ACopyGoesOnAsTheOriginalDoes) {
  // Copied with a frame's edges queued and the oscillator mid-cycle; the
  // copy is also assigned over a buzzer of another kind and rate, as a
  // snapshot is restored.
  const Edges edges = Joined(Square(523.25, 2 * kMs, 300 * kMs), Beeps(40 * kMs, 25 * kMs, 300 * kMs, 900 * kMs));
  for (const BuzzerKind kind : {BuzzerKind::kPassive, BuzzerKind::kActive}) {
    const std::uint64_t at = 333 * kMs;
    Buzzer buzzer(kind, kRate);
    Play(buzzer, edges, 0, at);
    Give(buzzer, edges, at, at + kFrame);
    ASSERT_GT(buzzer.pending(), 0u);
    const Buzzer copy = buzzer;
    Buzzer restored(kind == BuzzerKind::kPassive ? BuzzerKind::kActive : BuzzerKind::kPassive, 8'000);
    restored = buzzer;

    // The frame given, then on as the board goes.
    auto goOn = [&](Buzzer& b) {
      std::vector<float> out;
      b.Render(at + kFrame, out);
      const std::vector<float> rest = Play(b, edges, at + kFrame, kSecond);
      out.insert(out.end(), rest.begin(), rest.end());
      return out;
    };
    const std::vector<float> original = goOn(buzzer);
    EXPECT_GT(Rms(original), 0.1);
    Buzzer copied = copy;
    EXPECT_EQ(goOn(copied), original);
    EXPECT_EQ(goOn(restored), original);
  }
}

// ---- A pin toggled absurdly fast

struct AbsurdCase {
  const char* name;
  double spacing;  // nanoseconds between edges
  std::uint64_t until;
};

TEST(BuzzerAbsurdRate, TogglingEveryCycleIsBoundedAndQuiet) {
  // Far above hearing: what reaches the samples is a faint hiss at most,
  // once the pin's first step has died away.
  const AbsurdCase cases[] = {
      {"every machine cycle at 12 MHz", 1000, kSecond},
      {"every machine cycle at 11.0592 MHz", 1e9 * 12 / 11'059'200, kSecond},
      {"CPL and SJMP at 11.0592 MHz", 3e9 * 12 / 11'059'200, kSecond},
      {"every 10 ns", 10, 300 * kMs},
  };
  for (const BuzzerKind kind : {BuzzerKind::kPassive, BuzzerKind::kActive}) {
    for (const AbsurdCase& each : cases) {
      Buzzer buzzer(kind, kRate);
      std::vector<float> out;
      std::uint64_t edge = 0;
      std::size_t most = 0;
      for (std::uint64_t at = kFrame; at - kFrame < each.until; at += kFrame) {
        for (;; ++edge) {
          const auto time = static_cast<std::uint64_t>(std::llround(static_cast<double>(edge) * each.spacing));
          if (time >= at) break;
          buzzer.Edge(time, edge % 2 == 1);
        }
        most = std::max(most, buzzer.pending());
        buzzer.Render(at, out);
      }
      const char* kindName = kind == BuzzerKind::kPassive ? ", passive" : ", active";
      // A queue entry a sample period at most, however many edges.
      EXPECT_LE(most, SampleAt(kFrame) + 2) << each.name << kindName;
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s) && std::abs(s) <= 1; }))
          << each.name << kindName;
      EXPECT_LT(Rms(Stretch(out, 150 * kMs, each.until)), 0.005) << each.name << kindName;
    }
  }
}

TEST(BuzzerAbsurdRate, ABoardFarAheadOfItsSoundKeepsTheNewestEdges) {
  // A second of edges every machine cycle, nothing rendered: the queue
  // stops at its bound, and what it kept is the end of the second.
  Buzzer buzzer(BuzzerKind::kPassive, kRate);
  for (std::uint64_t i = 0; i < 999'000; ++i) buzzer.Edge(i * kUs, i % 2 == 1);
  buzzer.Edge(kSecond - 100 * kUs, false);
  EXPECT_EQ(buzzer.pending(), Buzzer::kMaxPending);
  std::vector<float> out;
  EXPECT_EQ(buzzer.Render(kSecond, out), static_cast<std::size_t>(kRate));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s) && std::abs(s) <= 1; }));
  EXPECT_EQ(buzzer.pending(), 0u);
  // The pin as it was, high, up to the periods kept, a sample period each;
  // their toggling (low half the time) is heard as the step it makes.
  const std::uint64_t kept = kSecond - Buzzer::kMaxPending * kSecond / kRate;
  EXPECT_EQ(Peak(Stretch(out, 0, kept - 1 * kMs)), 0);
  EXPECT_GT(Peak(Stretch(out, kept, kSecond)), 0.05);
  // The last edge left the pin low: then silence.
  EXPECT_FALSE(buzzer.pin());
  out.clear();
  buzzer.Render(2 * kSecond, out);
  EXPECT_EQ(Peak(Stretch(out, 500 * kMs, kSecond)), 0);
}

}  // namespace
}  // namespace board51
