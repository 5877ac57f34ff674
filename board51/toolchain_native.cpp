// The desktop's toolchain: Debian's SDCC run as separate processes in a
// temporary folder, on a thread of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "board51/build_steps.h"
#include "board51/toolchain.h"

// environ is passed to posix_spawnp, so each tool inherits this process's environment, including
// the PATH it searches for sdcc, sdas8051 and sdld.
extern char** environ;

namespace board51 {
namespace {

// A compiler that runs longer than this is stuck, not working.
constexpr auto kToolLimit = std::chrono::seconds(120);

// Reads the file as raw bytes. A file that is missing or cannot be opened gives "", which Build
// takes as "no HEX file" or "no debug records".
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one tool in the folder, its output added to the log file. Returns
// its exit status; -1 when it could not be started, -2 when it was stopped
// for taking too long.
int RunTool(const std::filesystem::path& folder, const std::vector<std::string>& command, int log) {
  // The pointers point into the strings of command, which outlives the child's start. The closing
  // nullptr ends the list, as posix_spawnp requires.
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in the build folder, so the bare names main.c, main.rel and main.ihx resolve
  // there. Its stdin is /dev/null, so a tool that reads input gets end of file instead of waiting.
  // Its stdout and stderr both go to the log, in the order they were written.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log, 1);
  posix_spawn_file_actions_adddup2(&actions, log, 2);
  pid_t child = 0;
  const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  // The wait polls with WNOHANG every 5 ms so that the deadline can be checked. A killed child is
  // still reaped by the blocking waitpid, so it does not stay behind as a zombie.
  const auto deadline = std::chrono::steady_clock::now() + kToolLimit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A tool ended by a signal also gives -1, so Build reports it as one that could not be run.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs on the worker thread and returns ok false on every early exit. When PrepareBuild fails,
// only its report is returned and no tool runs.
BuildResult Build(const BuildRequest& request) {
  BuildResult result;
  PreparedBuild prepared = PrepareBuild(request.language, request.source);
  if (!prepared.ok) {
    result.report = std::move(prepared.report);
    return result;
  }
  const bool assembly = request.language == SourceLanguage::Assembly;
  namespace fs = std::filesystem;
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "board51-build-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    result.output = "cannot make a temporary folder\n";
    return result;
  }
  const fs::path folder = pattern;
  const std::string iram = std::to_string(request.iramSize);
  {
    // The inner scope closes the stream, so the file is complete before any tool reads it.
    std::ofstream out(folder / ToolFileName(request.language), std::ios::binary);
    out << prepared.text;
  }
  const fs::path logPath = folder / "messages.txt";
  // O_CLOEXEC keeps this descriptor from leaking into the children. They get the log only through
  // the dup2 actions, as their stdout and stderr.
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::vector<std::string>> commands;
  if (assembly) {
    commands.push_back({"sdas8051", "-plosgffwy", "main.rel", "main.asm"});
    commands.push_back({"sdld", "-n", "-m", "-u", "-w", "-x", "-i", "-y", "-I", iram, "main.ihx", "main.rel"});
  } else {
    commands.push_back({"sdcc", "-mmcs51", "--debug", "--iram-size", iram, "-o", "main.ihx", "main.c"});
  }
  // If the log could not be opened, ok starts false, so no tool runs and nothing is read as a HEX
  // file.
  bool ok = log >= 0;
  std::string trouble;
  // The tools run in order and stop at the first nonzero status, so sdld never links after
  // sdas8051 has failed.
  for (const auto& command : commands) {
    if (!ok) break;
    const int status = RunTool(folder, command, log);
    if (status == -1) trouble = "cannot run " + command[0] + ": is SDCC installed?\n";
    if (status == -2) trouble = command[0] + " took too long and was stopped\n";
    ok = status == 0;
  }
  if (log >= 0) close(log);
  result.output = ReadWhole(logPath) + trouble;
  // The tools' output, with any trouble line appended, goes to ReadToolOutput before the report is
  // moved out of prepared.
  ReadToolOutput(prepared, result.output);
  result.report = std::move(prepared.report);
  // sdas8051 says nothing but writes no object file for some faults; the
  // HEX file is what counts.
  result.ihx = ok ? ReadWhole(folder / "main.ihx") : std::string();
  // A zero exit status alone is not enough: there must also be a nonempty main.ihx.
  result.ok = ok && !result.ihx.empty();
  if (result.ok) result.cdb = ReadWhole(folder / "main.cdb");
  // The error_code overload keeps a folder that cannot be deleted from throwing on the worker
  // thread.
  fs::remove_all(folder, error);
  return result;
}

// Runs at most one build thread at a time. busy_ is used only on the caller's thread. done_ is set
// by the worker after it has stored result_ under mutex_.
class NativeToolchain : public Toolchain {
 public:
  // Destroying the toolchain waits for a running build, which the per-tool time limit bounds.
  ~NativeToolchain() override {
    if (worker_.joinable()) worker_.join();
  }

  bool Start(const BuildRequest& request) override {
    if (busy_) return false;
    if (worker_.joinable()) worker_.join();
    busy_ = true;
    done_ = false;
    // The request is captured by copy, so the caller may change or drop it once Start returns. The
    // this pointer stays valid because the destructor joins the thread.
    worker_ = std::thread([this, request] {
      BuildResult result = Build(request);
      std::lock_guard<std::mutex> lock(mutex_);
      result_ = std::move(result);
      done_ = true;
    });
    return true;
  }

  std::optional<BuildResult> Poll() override {
    // done_ becomes true only after result_ is stored, so the join below waits at most for the
    // thread's last few steps.
    if (!busy_ || !done_) return std::nullopt;
    worker_.join();
    busy_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(result_);
  }

  bool busy() const override { return busy_; }

 private:
  std::thread worker_;
  std::mutex mutex_;
  BuildResult result_;
  std::atomic<bool> done_{false};
  bool busy_ = false;
};

}  // namespace

// The desktop build returns the process-based toolchain.
std::unique_ptr<Toolchain> CreateToolchain() { return std::make_unique<NativeToolchain>(); }

}  // namespace board51
