// The processor core's speed on programs such as a learner writes, each an
// endless loop, so that the rate is a steady state's. Plain main(), so that
// the same source runs natively and as WebAssembly under Node; one line of
// key=value figures per program for bench/mcs51_run.sh to read.
//
//   mcs51_bench [--cycles N] [--repetitions R] [PROGRAM.hex...]
//     Runs each program N machine cycles (default 100,000,000) R times
//     (default 5) after a warm-up, and prints the best time (and the median)
//     with the instructions executed and the allocations made meanwhile.
//     Without files: the benchmark's own programs from the build.
//
//   mcs51_bench --lap ADDRESS --cycles N PROGRAM.hex
//     From reset, steps until N machine cycles have passed and the PC next
//     reaches ADDRESS, and prints how often it reached it: the hit count of
//     a breakpoint that stops another simulator about as far on.
//
//   mcs51_bench --count --cycles N PROGRAM.hex
//     From reset, runs N machine cycles and prints the instructions
//     executed: what another simulator's time for those N cycles divides.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mcs51/cpu.h"
#include "mcs51/hex.h"
#include "radixcore/gbk.h"

// ---- Every allocation of the process is counted: the core must make none
// per instruction once it is running.

namespace {
std::uint64_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  ++allocations;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr double kCrystalHz = 11059200;
constexpr std::uint64_t kDefaultCycles = 100'000'000;
constexpr int kDefaultRepetitions = 5;

// A board that only counts what the program does to it: the figures show
// that each program ran as meant (the scan writes its ports, the serial
// program moves TXD), and the listener's calls are part of the cost.
class CountingBoard : public mcs51::PortListener {
 public:
  void OnPortLatch(std::uint64_t, int, std::uint8_t) override { ++port_writes; }
  void OnTxd(std::uint64_t, bool) override { ++txd_edges; }

  std::uint64_t port_writes = 0;
  std::uint64_t txd_edges = 0;
};

struct Program {
  std::string name;
  std::string path;
  std::unique_ptr<mcs51::CodeImage> image;
};

bool LoadProgram(const std::string& path, Program& program) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return false;
  }
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  mcs51::HexLoad load = mcs51::ReadIntelHex(file);
  if (!load.ok) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), Utf8FromGbk(load.message).c_str());
    return false;
  }
  program.path = path;
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  program.name = name;
  program.image = std::move(load.image);
  return true;
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

bool Halted(const mcs51::Cpu& cpu, const Program& program) {
  if (cpu.halt() == mcs51::Halt::kNone) return false;
  std::fprintf(stderr, "%s: %s\n", program.name.c_str(), Utf8FromGbk(cpu.HaltMessage()).c_str());
  return true;
}

bool Measure(const Program& program, std::uint64_t cycles, int repetitions) {
  CountingBoard board;
  mcs51::Cpu cpu;
  cpu.set_listener(&board);
  cpu.LoadCode(program.image->bytes);

  // Long enough for every program to be past its start-up code and round
  // its loop many times: what follows is the steady state.
  cpu.Run(std::max<std::uint64_t>(cycles / 10, 1));
  if (Halted(cpu, program)) return false;

  std::vector<double> seconds;
  seconds.reserve(static_cast<std::size_t>(repetitions));
  const std::uint64_t instructions_before = cpu.instructions();
  const std::uint64_t cycles_before = cpu.cycles();
  const std::uint64_t port_writes_before = board.port_writes;
  const std::uint64_t txd_edges_before = board.txd_edges;
  const std::uint64_t allocations_before = allocations;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    cpu.Run(cycles);
    const auto stop = std::chrono::steady_clock::now();
    seconds.push_back(Seconds(stop - start));
  }
  const std::uint64_t allocated = allocations - allocations_before;
  if (Halted(cpu, program)) return false;

  // Every repetition runs the same number of cycles of the same loop, so
  // each executes (to within a round) the same instructions.
  const double runs = repetitions;
  const double cycles_per_run = static_cast<double>(cpu.cycles() - cycles_before) / runs;
  const double instructions_per_run = static_cast<double>(cpu.instructions() - instructions_before) / runs;
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  const double best = sorted.front();
  const double median = sorted[sorted.size() / 2];
  const double simulated = cycles_per_run * 12 / kCrystalHz;
  std::printf(
      "program=%s cycles=%.0f instructions=%.0f seconds=%.6f median_seconds=%.6f ips=%.0f realtime=%.1f "
      "allocations=%llu port_writes=%.0f txd_edges=%.0f\n",
      program.name.c_str(), cycles_per_run, instructions_per_run, best, median, instructions_per_run / best,
      simulated / best, static_cast<unsigned long long>(allocated),
      static_cast<double>(board.port_writes - port_writes_before) / runs,
      static_cast<double>(board.txd_edges - txd_edges_before) / runs);
  std::fflush(stdout);
  return true;
}

bool Lap(const Program& program, std::uint16_t address, std::uint64_t cycles) {
  mcs51::Cpu cpu;
  cpu.LoadCode(program.image->bytes);
  std::uint64_t laps = 0;
  for (;;) {
    if (cpu.Step() == 0) {
      Halted(cpu, program);
      return false;
    }
    if (cpu.pc() == address) {
      ++laps;
      if (cpu.cycles() >= cycles) break;
    }
  }
  std::printf("program=%s lap=0x%04x laps=%llu cycles=%llu instructions=%llu\n", program.name.c_str(), address,
              static_cast<unsigned long long>(laps), static_cast<unsigned long long>(cpu.cycles()),
              static_cast<unsigned long long>(cpu.instructions()));
  return true;
}

bool Count(const Program& program, std::uint64_t cycles) {
  mcs51::Cpu cpu;
  cpu.LoadCode(program.image->bytes);
  cpu.Run(cycles);
  if (Halted(cpu, program)) return false;
  std::printf("program=%s cycles=%llu instructions=%llu\n", program.name.c_str(),
              static_cast<unsigned long long>(cpu.cycles()), static_cast<unsigned long long>(cpu.instructions()));
  return true;
}

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  std::string digits(text);
  std::erase(digits, '_');
  if (digits.empty()) return false;
  char* end = nullptr;
  value = std::strtoull(digits.c_str(), &end, 0);
  return *end == '\0';
}

int Usage() {
  std::fprintf(stderr,
               "usage: mcs51_bench [--cycles N] [--repetitions R] [PROGRAM.hex...]\n"
               "       mcs51_bench --lap ADDRESS --cycles N PROGRAM.hex\n"
               "       mcs51_bench --count --cycles N PROGRAM.hex\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t cycles = kDefaultCycles;
  std::uint64_t repetitions = kDefaultRepetitions;
  std::uint64_t lap = 0;
  bool lap_given = false;
  bool count = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--cycles" && has_value) {
      if (!ParseNumber(argv[++i], cycles) || cycles == 0) return Usage();
    } else if (argument == "--repetitions" && has_value) {
      if (!ParseNumber(argv[++i], repetitions) || repetitions == 0 || repetitions > 1000) return Usage();
    } else if (argument == "--lap" && has_value) {
      if (!ParseNumber(argv[++i], lap) || lap > 0xFFFF) return Usage();
      lap_given = true;
    } else if (argument == "--count") {
      count = true;
    } else if (argument.starts_with("-")) {
      return Usage();
    } else {
      paths.emplace_back(argument);
    }
  }
#ifdef MCS51_BENCH_PROGRAM_DIR
  if (paths.empty()) {
    for (const char* name : {"loop", "bcd", "scan", "serial"}) {
      paths.push_back(std::string(MCS51_BENCH_PROGRAM_DIR) + "/" + name + ".hex");
    }
  }
#endif
  if (paths.empty() || ((lap_given || count) && paths.size() != 1) || (lap_given && count)) return Usage();

  std::vector<Program> programs(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!LoadProgram(paths[i], programs[i])) return 1;
  }
  if (lap_given) return Lap(programs.front(), static_cast<std::uint16_t>(lap), cycles) ? 0 : 1;
  if (count) return Count(programs.front(), cycles) ? 0 : 1;
  for (const Program& program : programs) {
    if (!Measure(program, cycles, static_cast<int>(repetitions))) return 1;
  }
  return 0;
}
