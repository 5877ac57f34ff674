// The board's history, on the board alone (no window): what keeping it
// costs a running board, how long one step back takes at any point of the
// last minute, and how much memory the history holds.
//
// - BM_RunWithHistory / BM_RunWithoutHistory: 例2 (the scan of "1234", a
//   timer interrupt every millisecond) at 12 MHz, 30 simulated seconds at
//   full speed in slices of a sixtieth of a second, as the window's frames
//   run it; processor time. The ratio of the two is the history's cost.
// - BM_StepBack: 例2 at 11.0592 MHz run for 70 simulated seconds, then, at
//   60 points spread over the last 60 seconds, the board goes there and one
//   step back is timed; the median and the worst.
// - BM_HistoryMemory: the history's own count of its bytes after a minute,
//   and the heap it took, for 例2 and for a program that rewrites all of
//   external RAM over and over (every snapshot then holds pages of its own).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "board51/board.h"
#include "board51/examples.h"

namespace {

const board51::Example& Example2() { return board51::Examples().at(1); }

// Runs the board to `time` in slices of a frame at full speed.
void RunTo(board51::Board& board, std::uint64_t time) {
  const auto slice = static_cast<std::uint64_t>(board.CyclesPerSecond() / 60);
  while (board.position().time < time && !board.halted()) {
    board.Run(std::min(slice, time - board.position().time));
  }
}

void RunExample2(benchmark::State& state, bool history) {
  for (auto _ : state) {
    board51::Board board;
    board.SetHistoryEnabled(history);
    board.SetCrystal(12000000);
    board.Load(Example2().hex);
    RunTo(board, static_cast<std::uint64_t>(board.CyclesPerSecond() * 30));
    benchmark::DoNotOptimize(board.cpu().pc());
  }
}

void BM_RunWithHistory(benchmark::State& state) { RunExample2(state, true); }
void BM_RunWithoutHistory(benchmark::State& state) { RunExample2(state, false); }
BENCHMARK(BM_RunWithHistory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RunWithoutHistory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

double Milliseconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

void BM_StepBack(benchmark::State& state) {
  board51::Board board;
  board.Load(Example2().hex);
  const auto second = static_cast<std::uint64_t>(board.CyclesPerSecond());
  RunTo(board, 70 * second);
  const std::uint64_t newest = board.newest().time;
  std::mt19937 random(51);
  std::uniform_int_distribution<std::uint64_t> when(newest - 60 * second, newest);
  for (auto _ : state) {
    std::vector<double> back, there;
    for (int point = 0; point < 60; ++point) {
      const auto went = std::chrono::steady_clock::now();
      board.GoTo(when(random));
      const auto arrived = std::chrono::steady_clock::now();
      board.StepBack();
      const auto stepped = std::chrono::steady_clock::now();
      there.push_back(Milliseconds(arrived - went));
      back.push_back(Milliseconds(stepped - arrived));
    }
    std::sort(back.begin(), back.end());
    std::sort(there.begin(), there.end());
    state.SetIterationTime(back[back.size() / 2] / 1000);
    state.counters["step_back_ms_median"] = back[back.size() / 2];
    state.counters["step_back_ms_max"] = back.back();
    state.counters["go_to_ms_median"] = there[there.size() / 2];
    state.counters["go_to_ms_max"] = there.back();
    state.counters["oldest_s_ago"] = static_cast<double>(newest - board.oldest().time) / static_cast<double>(second);
  }
}
BENCHMARK(BM_StepBack)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void MemoryAfterAMinute(benchmark::State& state, const std::string& hex) {
  for (auto _ : state) {
    const std::size_t heapBefore = mallinfo2().uordblks;
    board51::Board board;
    board.Load(hex);
    RunTo(board, static_cast<std::uint64_t>(board.CyclesPerSecond() * 60));
    state.counters["history_mb"] = static_cast<double>(board.HistoryBytes()) / (1 << 20);
    state.counters["heap_mb"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / (1 << 20);
    state.counters["seconds_kept"] =
        static_cast<double>(board.newest().time - board.oldest().time) / board.CyclesPerSecond();
  }
}

void BM_HistoryMemoryExample2(benchmark::State& state) { MemoryAfterAMinute(state, Example2().hex); }
// loop: MOVX @DPTR,A ; INC DPTR ; INC A ; SJMP loop
void BM_HistoryMemoryAllOfXram(benchmark::State& state) {
  MemoryAfterAMinute(state, ":05000000F0A30480FBE9\n:00000001FF\n");
}
BENCHMARK(BM_HistoryMemoryExample2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryMemoryAllOfXram)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
