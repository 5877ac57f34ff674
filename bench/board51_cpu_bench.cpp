// The processor use of the board running 例2 (the scan of "1234") in real
// time at 12 MHz, beside an empty toolkit window whose frame timer ticks with
// a handler that does nothing (the floor), each as a separate process: the
// probes board51_cpu_probe and frame_floor_window (frame_span.h) each
// measure themselves over the same stretch of wall time. One repetition runs
// the two in turns, one first and then the other, so that a burst of load on
// the machine falls on both alike; the ratio is taken within each pair.
//
// Run under an X server (bench/run.sh starts Xvfb) with QT_QPA_PLATFORM=xcb,
// or offscreen. The X server's own work for the paints is not counted.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Span {
  bool ok = false;
  double cpu = 0;        // processor seconds, every thread of the process
  double wall = 0;       // the stretch measured
  int frames = 0;
  double simulated = 0;  // the board's own seconds over the stretch
  int width = 0;
  int height = 0;
};

Span RunProbe(const std::vector<std::string>& command) {
  Span span;
  int out[2];
  if (pipe(out) != 0) return span;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return span;
  }
  std::string report;
  char buffer[256];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(report.c_str(), "cpu_s=%lf wall_s=%lf frames=%d simulated_s=%lf width=%d height=%d", &span.cpu,
                  &span.wall, &span.frames, &span.simulated, &span.width, &span.height) != 6) {
    return span;
  }
  span.ok = true;
  return span;
}

// The board's warm-up outlasts the status line's load message (4 s), after
// which the line shows the running state and changes every frame, as it does
// for as long as the board runs. The floor has nothing to settle.
const std::string kBoardWarmSeconds = "5";
const std::string kFloorWarmSeconds = "1";
const std::string kSpanSeconds = "5";

void BM_Example2At12MHz(benchmark::State& state) {
  static const std::string probe = BOARD51_CPU_PROBE;
  static const std::string floorProbe = FRAME_FLOOR_WINDOW;
  static int repetition = 0;
  for (auto _ : state) {
    // The floor's window takes the board's outer size, which the board's
    // probe reports; its first run also reads the binaries from disk.
    static std::string width, height;
    if (width.empty()) {
      const Span first = RunProbe({probe, "1", "1"});
      if (!first.ok) {
        state.SkipWithError("the board's probe did not report");
        break;
      }
      width = std::to_string(first.width);
      height = std::to_string(first.height);
      RunProbe({floorProbe, width, height, "1", "1"});
    }
    const bool floorFirst = repetition++ % 2 == 1;
    const std::vector<std::string> floorCommand = {floorProbe, width, height, kFloorWarmSeconds, kSpanSeconds};
    Span floor;
    if (floorFirst) floor = RunProbe(floorCommand);
    const Span board = RunProbe({probe, kBoardWarmSeconds, kSpanSeconds});
    // The same board keeping no history: what the history costs.
    const Span bare = RunProbe({probe, kBoardWarmSeconds, kSpanSeconds, "nohistory"});
    if (!floorFirst) floor = RunProbe(floorCommand);
    if (!board.ok || !floor.ok || !bare.ok) {
      state.SkipWithError("a probe did not report");
      break;
    }
    state.counters["no_history_cpu_percent"] = 100 * bare.cpu / bare.wall;
    state.counters["history_ratio"] = (board.cpu / board.wall) / (bare.cpu / bare.wall);
    state.SetIterationTime(board.wall);
    const double boardPercent = 100 * board.cpu / board.wall;
    const double floorPercent = 100 * floor.cpu / floor.wall;
    state.counters["cpu_percent"] = boardPercent;
    state.counters["floor_cpu_percent"] = floorPercent;
    state.counters["cpu_ratio"] = boardPercent / floorPercent;
    state.counters["frames_per_second"] = board.frames / board.wall;
    state.counters["floor_frames_per_second"] = floor.frames / floor.wall;
    // 1 when the board keeps real time: its seconds over the wall's.
    state.counters["speed"] = board.simulated / board.wall;
  }
}
BENCHMARK(BM_Example2At12MHz)
    ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
