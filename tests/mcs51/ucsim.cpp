#include "tests/mcs51/ucsim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace mcs51test {
namespace {

// A marker command prints 0x3fffffff + serial in hex: "0x4" and seven more
// digits, a text that neither the commands nor the quoted data ever contain.
constexpr std::uint32_t kMarkerBase = 0x3fffffff;
constexpr std::uint32_t kSerialWrap = 0x20000000;

// How long s51 may stay silent while it owes us output. It answers within
// its 100 ms tick; a longer silence means it hangs or is running away.
constexpr double kIdleLimitSeconds = 10;

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string MarkerCommand(std::uint32_t serial) {
  return "expr /X " + Hex(kMarkerBase) + "+" + std::to_string(serial);
}

// The text with control characters made visible, cut to a readable length,
// for error messages.
std::string Shown(const std::string& text, std::size_t limit = 2000) {
  std::string out;
  for (char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || (byte >= 0x20 && byte < 0x7f)) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string Tail(const std::string& text) { return text.substr(text.size() > 2000 ? text.size() - 2000 : 0); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A one-line `dump /h` answer: the start address, then `count` two-digit
// bytes (an ASCII column follows). False if the line is not that.
bool ParseDumpLine(const std::string& line, unsigned address, std::size_t count, std::uint8_t* bytes) {
  std::size_t pos = 0;
  auto token = [&]() {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    return line.substr(start, pos - start);
  };
  const std::string head = token();
  if (!StartsWith(head, "0x")) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(head.c_str() + 2, &end, 16);
  if (end == head.c_str() + 2 || *end != '\0' || value != address) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string byte = token();
    if (byte.size() != 2 || HexDigit(byte[0]) < 0 || HexDigit(byte[1]) < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(HexDigit(byte[0]) * 16 + HexDigit(byte[1]));
  }
  return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// write() with SIGPIPE held back, so that a dead s51 gives EPIPE here rather
// than killing the test program.
ssize_t WriteNoSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  const ssize_t written = write(fd, data, size);
  const int saved = errno;
  if (written < 0 && saved == EPIPE) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return written;
}

// The console's string syntax for arbitrary bytes: a quoted string in which
// every byte s51 would not take literally is written in octal.
std::string QuoteBytes(std::span<const std::uint8_t> bytes) {
  // s51 reads "\0" followed by up to three octal digits as one byte, and
  // drops the backslash of escapes it does not know. Digits right after an
  // escape are escaped too, lest they extend it. 'x' and 'S' are escaped so
  // that the echo of the data can never look like a marker or a step's
  // "Stop at" line.
  std::string out = "\"";
  bool after_escape = false;
  for (std::uint8_t byte : bytes) {
    const char c = static_cast<char>(byte);
    const bool plain = byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != 'x' && c != 'X' &&
                       c != 'S' && !(after_escape && c >= '0' && c <= '9');
    if (plain) {
      out += c;
      after_escape = false;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\0%03o", byte);
      out += escape;
      after_escape = true;
    }
  }
  out += '"';
  return out;
}

}  // namespace

bool Ucsim::Available() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (access((dir + "/s51").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

Ucsim::Ucsim(Variant variant, double crystal_hz) : variant_(variant) {
  if (!(crystal_hz >= 1 && crystal_hz <= 1e9)) throw std::invalid_argument("crystal frequency out of range");
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_only);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char frequency[32];
  std::snprintf(frequency, sizeof frequency, "%.0f", crystal_hz);
  // A fixed seed: s51 fills RAM from its random generator at start.
  // The CMOS parts: the HMOS ones ignore PCON's idle and power-down bits.
  std::vector<std::string> args = {"s51", "-t", variant == Variant::k8051 ? "C51" : "C52",
                                   "-X", frequency, "-R", "1", "-b", "-P", "-c", "-"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, "s51", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(to_child[0]);
  close(from_child[1]);
  if (spawned != 0) {
    close(to_child[1]);
    close(from_child[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start s51: " + std::string(std::strerror(spawned)));
  }
  to_child_ = to_child[1];
  from_child_ = from_child[0];
  fcntl(to_child_, F_SETFL, fcntl(to_child_, F_GETFL) | O_NONBLOCK);
  fcntl(from_child_, F_SETFL, fcntl(from_child_, F_GETFL) | O_NONBLOCK);

  try {
    Queue("set console interactive on", Kind::kQuiet);
    // A step stops right after the call to an interrupt vector, never inside
    // the handler.
    Queue("set option irq_stop 1", Kind::kQuiet);
    Queue("fill iram_chip 0 0xff 0;fill xram 0 0xffff 0", Kind::kQuiet);
    Queue("reset", Kind::kQuiet);
    Flush();
  } catch (const std::exception& error) {
    Stop();
    throw std::runtime_error(std::string("s51 does not answer: ") + error.what());
  }
}

Ucsim::~Ucsim() { Stop(); }

void Ucsim::Stop() {
  if (to_child_ >= 0) close(to_child_);
  if (from_child_ >= 0) close(from_child_);
  to_child_ = from_child_ = -1;
  if (pid_ <= 0) return;
  // End of input makes s51 quit; a closed output pipe ends it too if it was
  // writing.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) {
    if (SecondsSince(start) > 2) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
}

void Ucsim::Fail(const std::string& what) {
  broken_ = true;
  throw std::runtime_error(what);
}

void Ucsim::Queue(std::string line, Kind kind) { queue_.push_back(Pending{std::move(line), kind}); }

namespace {

// s51's loader hangs on a file whose last line lacks its newline, on an
// empty file and on blank lines, and skips bad records in silence; so a file
// reaches it only as well-formed Intel HEX: data records and one end record,
// every line ended.
void CheckHexFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto fail = [&](std::size_t line, const std::string& why) {
    throw std::runtime_error(path + ": line " + std::to_string(line) + ": " + why);
  };
  if (text.empty() || text.back() != '\n')
    fail(1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), "no newline at the end");
  bool ended = false;
  std::size_t number = 0, start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ended) fail(number, "text after the end record");
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) fail(number, "not a record");
    std::vector<unsigned> bytes;
    for (std::size_t i = 1; i < line.size(); i += 2) {
      const int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
      if (high < 0 || low < 0) fail(number, "not hexadecimal");
      bytes.push_back(static_cast<unsigned>(high * 16 + low));
    }
    if (bytes.size() != bytes[0] + 5u) fail(number, "wrong length");
    unsigned sum = 0;
    for (unsigned byte : bytes) sum += byte;
    if (sum % 256 != 0) fail(number, "wrong checksum");
    if (bytes[3] == 1) ended = true;
    else if (bytes[3] != 0) fail(number, "record type other than data or end");
  }
  if (!ended) fail(number, "no end record");
}

}  // namespace

void Ucsim::LoadHex(const std::string& path) {
  if (path.empty() || path.find_first_of("\"\\\n\r") != std::string::npos)
    throw std::invalid_argument("path not usable on s51's console: " + path);
  CheckHexFile(path);
  const std::string answer = Command("file \"" + path + "\"");
  if (!Lines(answer).empty()) throw std::runtime_error("s51 could not load " + path + ": " + Shown(answer));
}

void Ucsim::SetCode(std::uint16_t address, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (address + bytes.size() > 0x10000) throw std::invalid_argument("code beyond 0xFFFF");
  Queue("set memory rom " + Hex(address) + " " + QuoteBytes(bytes), Kind::kQuiet);
}

void Ucsim::Reset() { Queue("reset", Kind::kQuiet); }

void Ucsim::SetPc(std::uint16_t pc) { Queue("pc " + Hex(pc), Kind::kQuiet); }

void Ucsim::SetIram(std::uint8_t address, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::size_t top = variant_ == Variant::k8051 ? 0x80 : 0x100;
  if (address + bytes.size() > top) throw std::invalid_argument("internal RAM ends at " + Hex(unsigned(top - 1)));
  Queue("set memory iram " + Hex(address) + " " + QuoteBytes(bytes), Kind::kQuiet);
}

void Ucsim::SetSfr(std::uint8_t address, std::uint8_t value) {
  if (address < 0x80) throw std::invalid_argument("SFR addresses start at 0x80");
  Queue("sfr[" + Hex(address) + "]=" + std::to_string(value), Kind::kSfr);
}

void Ucsim::SetXram(std::uint16_t address, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (address + bytes.size() > 0x10000) throw std::invalid_argument("external RAM ends at 0xFFFF");
  Queue("set memory xram " + Hex(address) + " " + QuoteBytes(bytes), Kind::kQuiet);
}

void Ucsim::SetPortPins(int port, std::uint8_t pins) {
  if (port < 0 || port > 3) throw std::invalid_argument("ports are 0-3");
  Queue("set hardware port[" + std::to_string(port) + "] " + Hex(pins), Kind::kQuiet);
  pins_[static_cast<std::size_t>(port)] = pins;
}

void Ucsim::Step() { Queue("step", Kind::kStep); }

std::size_t Ucsim::QueueRead() {
  const bool small = variant_ == Variant::k8051;
  Pending read{std::string(small ? "dump /h iram 0 0x7f 128" : "dump /h iram 0 0xff 256") +
                   ";dump /h sfr 0x80 0xff 128;expr /u PC;timer get time",
               Kind::kRead};
  for (unsigned port = 0; port < 4; ++port) {
    if (pins_[port] == 0xff) continue;
    read.line += ";info hardware port[" + std::to_string(port) + "]";
    read.latch_ports = static_cast<std::uint8_t>(read.latch_ports | 1u << port);
  }
  queue_.push_back(std::move(read));
  return reads_queued_++;
}

std::vector<Snapshot> Ucsim::Flush() {
  if (queue_.empty()) return {};
  return Exchange().reads;
}

Snapshot Ucsim::Read() {
  const std::size_t slot = QueueRead();
  return Exchange().reads.at(slot);
}

std::uint8_t Ucsim::Xram(std::uint16_t address) { return Xram(address, 1).front(); }

std::vector<std::uint8_t> Ucsim::Xram(std::uint16_t address, std::size_t length) {
  if (length == 0) return {};
  if (address + length > 0x10000) throw std::invalid_argument("external RAM ends at 0xFFFF");
  Pending read{"dump /h xram " + Hex(address) + " " + Hex(unsigned(address + length - 1)) + " " +
                   std::to_string(length),
               Kind::kXram, address, length};
  queue_.push_back(std::move(read));
  return Exchange().xram.back();
}

std::string Ucsim::Command(const std::string& line) {
  if (line.find_first_of("\n\r") != std::string::npos) throw std::invalid_argument("one line only");
  Queue(line, Kind::kRaw);
  return Exchange().raw;
}

std::string Ucsim::Marker(std::uint32_t serial) const { return Hex(kMarkerBase + serial) + "\n"; }

void Ucsim::ReadSome(int timeout_ms) {
  pollfd fd{from_child_, POLLIN, 0};
  const int ready = poll(&fd, 1, timeout_ms);
  if (ready < 0 && errno != EINTR) Fail("poll: " + std::string(std::strerror(errno)));
  if (ready <= 0) return;
  char chunk[65536];
  const ssize_t got = read(from_child_, chunk, sizeof chunk);
  if (got < 0) {
    if (errno == EAGAIN || errno == EINTR) return;
    Fail("reading from s51: " + std::string(std::strerror(errno)));
  }
  if (got == 0) Fail("s51 exited; its last output: " + Shown(Tail(output_)));
  // The prompt is a NUL after every line; the markers say more.
  for (ssize_t i = 0; i < got; ++i)
    if (chunk[i] != '\0') output_ += chunk[i];
}

void Ucsim::WriteAndCollect(const std::string& payload, const std::string& last_marker, double idle_limit) {
  std::size_t written = 0;
  std::size_t scanned = 0;  // output_ before this holds no copy of last_marker
  auto progress = std::chrono::steady_clock::now();
  while (true) {
    if (output_.find(last_marker, scanned) != std::string::npos) return;
    scanned = output_.size() > last_marker.size() ? output_.size() - last_marker.size() : 0;
    if (SecondsSince(progress) > idle_limit)
      Fail("s51 did not answer; its output so far: " + Shown(Tail(output_)));
    pollfd fds[2] = {{from_child_, POLLIN, 0}, {to_child_, POLLOUT, 0}};
    const nfds_t count = written < payload.size() ? 2 : 1;
    const int ready = poll(fds, count, 100);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Fail("poll: " + std::string(std::strerror(errno)));
    }
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t sent = WriteNoSigpipe(to_child_, payload.data() + written, payload.size() - written);
      if (sent > 0) {
        written += static_cast<std::size_t>(sent);
        progress = std::chrono::steady_clock::now();
      } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        Fail("writing to s51: " + std::string(std::strerror(errno)));
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const std::size_t before = output_.size();
      ReadSome(0);
      if (output_.size() != before) progress = std::chrono::steady_clock::now();
      // s51 writes its answers a few bytes at a time; letting them gather
      // in the pipe saves a wake-up for each.
      if (output_.find(last_marker, scanned) == std::string::npos)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
}

void Ucsim::CheckQuiet(const std::string& text, const std::string& line) const {
  // Writes to memory echo a dump ("0x..."), `pc` disassembles the new
  // address and may warn that it is not an instruction boundary, `expr`
  // prints the value it assigned, a port's pins answer with nothing;
  // anything else is a complaint.
  for (const std::string& row : Lines(text)) {
    if (StartsWith(row, "0x") || StartsWith(row, "Warning: maybe not instruction")) continue;
    if (row.find_first_not_of("0123456789") == std::string::npos) continue;
    throw std::runtime_error("s51 rejected \"" + Shown(line, 300) + "\": " + Shown(text));
  }
}

Snapshot Ucsim::ParseRead(const std::string& text, const std::string& line, std::uint8_t latch_ports) const {
  const std::vector<std::string> rows = Lines(text);
  Snapshot snapshot;
  const std::size_t iram_size = variant_ == Variant::k8051 ? 128 : 256;
  bool ok = rows.size() >= 4 && ParseDumpLine(rows[0], 0x00, iram_size, snapshot.iram.data()) &&
            ParseDumpLine(rows[1], 0x80, 128, snapshot.sfr.data());
  if (ok) {
    char* end = nullptr;
    const unsigned long pc = std::strtoul(rows[2].c_str(), &end, 10);
    // A jump that lands exactly on 0x10000 leaves s51's PC there; the
    // chip's 16-bit PC holds 0.
    ok = end != rows[2].c_str() && *end == '\0' && pc <= 0x10000;
    snapshot.pc = static_cast<std::uint16_t>(pc);
  }
  if (ok) {
    const std::size_t open = rows[3].rfind('(');
    const std::size_t close = rows[3].find(" clks)", open == std::string::npos ? 0 : open);
    ok = open != std::string::npos && close != std::string::npos;
    if (ok) {
      char* end = nullptr;
      const std::string digits = rows[3].substr(open + 1, close - open - 1);
      const unsigned long long clocks = std::strtoull(digits.c_str(), &end, 10);
      ok = !digits.empty() && *end == '\0' && clocks % 12 == 0;
      snapshot.cycles = clocks / 12;
    }
  }
  // A port's latch: its own SFR while nothing pulls its pins low, else the
  // "P1    01110001 0x71 ..." line of `info hardware port[1]`.
  for (unsigned port = 0; port < 4 && ok; ++port) {
    snapshot.port_latch[port] = snapshot.sfr[port * 0x10];
    if (!(latch_ports & (1u << port))) continue;
    const std::string name = "P" + std::to_string(port) + " ";
    const auto row = std::find_if(rows.begin() + 4, rows.end(),
                                  [&](const std::string& r) { return StartsWith(r, name); });
    ok = row != rows.end();
    if (ok) {
      const std::size_t at = row->find(" 0x");
      ok = at != std::string::npos && at + 5 <= row->size() && HexDigit((*row)[at + 3]) >= 0 &&
           HexDigit((*row)[at + 4]) >= 0;
      if (ok)
        snapshot.port_latch[port] = static_cast<std::uint8_t>(HexDigit((*row)[at + 3]) * 16 + HexDigit((*row)[at + 4]));
    }
  }
  if (!ok) throw std::runtime_error("cannot read s51's state from its answer to \"" + line + "\": " + Shown(text));
  return snapshot;
}

Ucsim::Reply Ucsim::Exchange() {
  if (broken_) throw std::runtime_error("s51's console is out of step after an earlier failure");
  std::vector<Pending> items;
  items.swap(queue_);
  reads_queued_ = 0;

  // The queue becomes groups of commands, each group between two markers.
  // Quiet commands next to each other share a group, and SFR writes next to
  // each other share one `expr`. A step only starts the simulation: its
  // report comes after the rest of its line, so the line ends with it and its
  // group reaches up to the next line's first marker. The same holds for a
  // raw line, which may start the simulation too.
  struct Group {
    Kind kind;
    std::string commands;
    std::size_t item;  // the read or raw item the group answers
  };
  std::vector<Group> groups;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Pending& item = items[i];
    const bool merges = item.kind == Kind::kQuiet && !groups.empty() && groups.back().kind == Kind::kQuiet;
    if (item.kind == Kind::kSfr) {
      if (!groups.empty() && groups.back().kind == Kind::kSfr) {
        groups.back().commands += "," + item.line;
      } else {
        groups.push_back(Group{Kind::kSfr, "expr " + item.line, i});
      }
    } else if (merges) {
      groups.back().commands += ";" + item.line;
    } else {
      groups.push_back(Group{item.kind, item.line, i});
    }
  }

  std::vector<std::string> markers;  // expected answers, in the order s51 gives them
  std::string payload;
  auto marker = [&]() {
    serial_ = serial_ % kSerialWrap + 1;
    markers.push_back(Marker(serial_));
    return MarkerCommand(serial_);
  };
  payload += marker();
  for (const Group& group : groups) {
    payload += ";" + group.commands;
    if (group.kind == Kind::kStep || group.kind == Kind::kRaw) payload += "\n";
    else payload += ";";
    payload += marker();
  }
  const std::string sync_line = MarkerCommand(serial_);
  payload += "\n";

  WriteAndCollect(payload, markers.back(), kIdleLimitSeconds);

  // The markers come out in order; each group's output lies between the
  // marker before it and the one after.
  std::vector<std::size_t> found(markers.size());
  std::string failure;
  std::size_t pos = 0;
  for (std::size_t m = 0; m < markers.size(); ++m) {
    const std::size_t at = output_.find(markers[m], pos);
    if (at == std::string::npos) {
      failure = "s51 skipped part of the input; its answer: " + Shown(output_.substr(pos), 2000);
      break;
    }
    found[m] = at;
    pos = at + markers[m].size();
  }

  Reply reply;
  for (std::size_t g = 0; g < groups.size() && failure.empty(); ++g) {
    const Group& group = groups[g];
    const std::size_t body = found[g] + markers[g].size();
    const std::string text = output_.substr(body, found[g + 1] - body);
    try {
      switch (group.kind) {
        case Kind::kQuiet:
        case Kind::kSfr:
          CheckQuiet(text, group.commands);
          break;
        case Kind::kStep:
          if (text.find("Stop at 0x") == std::string::npos)
            throw std::runtime_error("s51 did not step: " + Shown(text));
          break;
        case Kind::kRead:
          reply.reads.push_back(ParseRead(text, group.commands, items[group.item].latch_ports));
          break;
        case Kind::kXram: {
          const Pending& item = items[group.item];
          std::vector<std::uint8_t> bytes(item.length);
          const std::vector<std::string> rows = Lines(text);
          if (rows.size() != 1 || !ParseDumpLine(rows[0], item.address, item.length, bytes.data()))
            throw std::runtime_error("cannot read external RAM from s51's answer: " + Shown(text));
          reply.xram.push_back(std::move(bytes));
          break;
        }
        case Kind::kRaw: {
          std::string raw = text;
          const std::size_t echo = raw.find(sync_line + "\n");
          if (echo != std::string::npos) raw.erase(echo, sync_line.size() + 1);
          reply.raw = raw;
          break;
        }
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  // Everything up to the last marker is used up, whatever happened above.
  output_.erase(0, output_.find(markers.back()) + markers.back().size());
  if (!failure.empty()) throw std::runtime_error(failure);
  return reply;
}

RunReport Ucsim::Run(std::uint16_t stop_at, double timeout_seconds) {
  const std::string set = Command("break " + Hex(stop_at));
  if (set.find("Breakpoint") == std::string::npos) throw std::runtime_error("s51 set no breakpoint: " + Shown(set));
  // Any input reaching s51 while it runs stops it, so "run" goes alone and
  // nothing follows until its report is in.
  const std::size_t from = output_.size();
  static const std::regex kReport(
      "Stop at 0x([0-9a-fA-F]+): \\((\\d+)\\) ([^\\n]*)\\n[\\s\\S]*?Simulated (\\d+) ticks \\(([^ ]+) sec\\)\\n"
      "Host usage: ([^ ]+) sec, rate=([^\\n]+)\\n");
  std::smatch match;
  std::string tail;  // what the match points into
  auto await = [&](double limit) {
    const auto start = std::chrono::steady_clock::now();
    while (SecondsSince(start) < limit) {
      ReadSome(50);
      tail = output_.substr(from);
      if (std::regex_search(tail, match, kReport)) {
        output_.erase(from);
        return true;
      }
    }
    return false;
  };
  const std::string run = "run\n";
  if (WriteNoSigpipe(to_child_, run.data(), run.size()) != static_cast<ssize_t>(run.size()))
    Fail("writing to s51: " + std::string(std::strerror(errno)));
  if (!await(timeout_seconds)) {
    const std::string stop = "stop\n";
    WriteNoSigpipe(to_child_, stop.data(), stop.size());
    if (!await(kIdleLimitSeconds)) Fail("s51 does not stop running");
  }
  RunReport report;
  report.pc = static_cast<std::uint16_t>(std::stoul(match[1].str(), nullptr, 16));
  report.stop_code = std::stoi(match[2].str());
  report.stop_reason = match[3].str();
  report.ticks = std::stoull(match[4].str());
  report.simulated_seconds = std::stod(match[5].str());
  report.host_seconds = std::stod(match[6].str());
  report.rate = std::stod(match[7].str());
  Command("clear " + Hex(stop_at));
  // The stop request may cross the breakpoint's own stop; where it stopped
  // is what counts.
  if (report.pc != stop_at)
    throw std::runtime_error("s51 did not reach " + Hex(stop_at) + " within " + std::to_string(timeout_seconds) +
                             " s; it stopped at " + Hex(report.pc) + ": " + report.stop_reason);
  return report;
}

}  // namespace mcs51test
