#include "board51/dialect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "radixcore/gbk.h"

namespace board51 {
namespace {

// ---------------------------------------------------------------------------
// Bytes and text

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
unsigned char Byte(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = Byte(text, at);
    std::size_t length = 1;
    if (lead >= 0x80) {
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
      } else {
        return false;
      }
      if (at + length > text.size()) return false;
      for (std::size_t k = 1; k < length; ++k) {
        if ((Byte(text, at + k) & 0xC0) != 0x80) return false;
      }
    }
    at += length;
  }
  return true;
}

// The end of the run of bytes outside ASCII that starts at `at`. In a GBK
// file each lead byte takes the byte after it, which may look like ASCII
// ("A" or "\\"): one character is never cut in two.
std::size_t WideRunEnd(std::string_view text, std::size_t at, bool utf8) {
  while (at < text.size() && Byte(text, at) >= 0x80) {
    at += utf8 ? 1 : 2;
  }
  return std::min(at, text.size());
}

std::string Hex(std::int64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

// One change to the source: the bytes [begin, end) become `text`. The text
// never holds a line end; a range that held some keeps them, after the text,
// so that every later line stays where it was.
struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

std::string ApplyEdits(std::string_view source, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(source.size() + 256);
  std::size_t at = 0;
  for (const Edit& edit : edits) {
    if (edit.begin < at || edit.end < edit.begin || edit.end > source.size()) continue;  // overlapping: first wins
    out.append(source.substr(at, edit.begin - at));
    out += edit.text;
    for (std::size_t k = edit.begin; k < edit.end; ++k) {
      if (source[k] == '\n') out += '\n';
    }
    at = edit.end;
  }
  out.append(source.substr(at));
  return out;
}

int CountLines(std::string_view text) {
  if (text.empty()) return 0;
  const auto ends = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return text.back() == '\n' ? ends : ends + 1;
}

std::vector<int> IdentityLines(std::string_view text) {
  std::vector<int> lines(static_cast<std::size_t>(CountLines(text)));
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<int>(i) + 1;
  return lines;
}

// The problems of one translation, their words in GBK whatever the source's
// encoding.
class Problems {
 public:
  // More than a learner reads before mending the first ones.
  static constexpr std::size_t kMaxProblems = 100;

  explicit Problems(bool utf8) : utf8_(utf8) {}

  void Add(int line, std::string_view construct, const ByteText& message) {
    if (list_.size() >= kMaxProblems) return;
    const ByteText words = utf8_ ? GbkFromUtf8(construct) : ByteText(construct);
    for (const DialectProblem& problem : list_) {
      if (problem.line == line && problem.construct == words) return;  // once per place
    }
    ByteText text = "第 "_gbk + std::to_string(line) + " 行："_gbk;
    for (std::size_t at = 0; at < message.size(); ++at) {
      // "%s" in a message stands for the construct.
      if (message[at] == '%' && at + 1 < message.size() && message[at + 1] == 's') {
        text += words;
        ++at;
      } else {
        text += message[at];
      }
    }
    list_.push_back({line, words, std::move(text)});
  }

  std::vector<DialectProblem> Take() { return std::move(list_); }
  void Clear() { list_.clear(); }

 private:
  bool utf8_;
  std::vector<DialectProblem> list_;
};

// Characters outside ASCII where the program itself is written, not in a
// comment or a string: the tools cannot read them, and SDCC, reading GBK
// bytes as it does, may blame the line after. Most often a full-width mark
// typed with a Chinese input method on: the message names the mark to type.
void ReportWide(Problems& problems, int line, std::string_view bytes, bool utf8) {
  const std::string text = utf8 ? std::string(bytes) : Utf8FromGbk(bytes);
  unsigned code = 0;
  std::size_t length = 0;
  if (text.size() >= 3 && (static_cast<unsigned char>(text[0]) & 0xF0) == 0xE0) {
    code = (static_cast<unsigned char>(text[0]) & 0x0Fu) << 12 | (static_cast<unsigned char>(text[1]) & 0x3Fu) << 6 |
           (static_cast<unsigned char>(text[2]) & 0x3Fu);
    length = 3;
  }
  char ascii = 0;
  if (code >= 0xFF01 && code <= 0xFF5E) ascii = static_cast<char>(code - 0xFF01 + 0x21);
  if (code == 0x3000) ascii = ' ';
  if (code == 0x3001) ascii = ',';
  if (code == 0x3002) ascii = '.';
  if (code == 0x201C || code == 0x201D) ascii = '"';
  if (code == 0x2018 || code == 0x2019) ascii = '\'';
  if (ascii != 0 && length == text.size()) {
    const ByteText shown = ascii == ' ' ? "空格"_gbk : "“"_gbk + std::string(1, ascii) + "”"_gbk;
    problems.Add(line, bytes, "“%s”是中文（全角）符号，请改成英文的"_gbk + shown);
  } else {
    problems.Add(line, bytes, "程序里不能有“%s”：中文只能写在注释和字符串里"_gbk);
  }
}

// ---------------------------------------------------------------------------
// The standard 8051 and 8052 registers: what the textbooks' reg51.h and
// reg52.h declare, and what an A51 program may use without declaring.

struct Register {
  const char* name;
  int address;
  bool bit;
  bool only8052;
};

constexpr Register kRegisters[] = {
    {"P0", 0x80, false, false},     {"SP", 0x81, false, false},     {"DPL", 0x82, false, false},
    {"DPH", 0x83, false, false},    {"PCON", 0x87, false, false},   {"TCON", 0x88, false, false},
    {"TMOD", 0x89, false, false},   {"TL0", 0x8A, false, false},    {"TL1", 0x8B, false, false},
    {"TH0", 0x8C, false, false},    {"TH1", 0x8D, false, false},    {"P1", 0x90, false, false},
    {"SCON", 0x98, false, false},   {"SBUF", 0x99, false, false},   {"P2", 0xA0, false, false},
    {"IE", 0xA8, false, false},     {"P3", 0xB0, false, false},     {"IP", 0xB8, false, false},
    {"PSW", 0xD0, false, false},    {"ACC", 0xE0, false, false},    {"B", 0xF0, false, false},
    {"T2CON", 0xC8, false, true},   {"RCAP2L", 0xCA, false, true},  {"RCAP2H", 0xCB, false, true},
    {"TL2", 0xCC, false, true},     {"TH2", 0xCD, false, true},
    // PSW
    {"CY", 0xD7, true, false},      {"AC", 0xD6, true, false},      {"F0", 0xD5, true, false},
    {"RS1", 0xD4, true, false},     {"RS0", 0xD3, true, false},     {"OV", 0xD2, true, false},
    {"P", 0xD0, true, false},
    // TCON
    {"TF1", 0x8F, true, false},     {"TR1", 0x8E, true, false},     {"TF0", 0x8D, true, false},
    {"TR0", 0x8C, true, false},     {"IE1", 0x8B, true, false},     {"IT1", 0x8A, true, false},
    {"IE0", 0x89, true, false},     {"IT0", 0x88, true, false},
    // IE
    {"EA", 0xAF, true, false},      {"ET2", 0xAD, true, true},      {"ES", 0xAC, true, false},
    {"ET1", 0xAB, true, false},     {"EX1", 0xAA, true, false},     {"ET0", 0xA9, true, false},
    {"EX0", 0xA8, true, false},
    // IP
    {"PT2", 0xBD, true, true},      {"PS", 0xBC, true, false},      {"PT1", 0xBB, true, false},
    {"PX1", 0xBA, true, false},     {"PT0", 0xB9, true, false},     {"PX0", 0xB8, true, false},
    // P3
    {"RD", 0xB7, true, false},      {"WR", 0xB6, true, false},      {"T1", 0xB5, true, false},
    {"T0", 0xB4, true, false},      {"INT1", 0xB3, true, false},    {"INT0", 0xB2, true, false},
    {"TXD", 0xB1, true, false},     {"RXD", 0xB0, true, false},
    // SCON
    {"SM0", 0x9F, true, false},     {"SM1", 0x9E, true, false},     {"SM2", 0x9D, true, false},
    {"REN", 0x9C, true, false},     {"TB8", 0x9B, true, false},     {"RB8", 0x9A, true, false},
    {"TI", 0x99, true, false},      {"RI", 0x98, true, false},
    // T2CON and timer 2's pins on P1
    {"TF2", 0xCF, true, true},      {"EXF2", 0xCE, true, true},     {"RCLK", 0xCD, true, true},
    {"TCLK", 0xCC, true, true},     {"EXEN2", 0xCB, true, true},    {"TR2", 0xCA, true, true},
    {"C_T2", 0xC9, true, true},     {"CP_RL2", 0xC8, true, true},   {"T2EX", 0x91, true, true},
    {"T2", 0x90, true, true},
};

// The standard names sdas8051 does not know by itself; an A51 program gets
// their addresses in their place.
bool SdasLacks(std::string_view name) {
  for (const char* lacking : {"T0", "T1", "WR", "RD", "T2", "T2EX", "C_T2", "CP_RL2"}) {
    if (SameWord(name, lacking)) return true;
  }
  return false;
}

const Register* FindRegister(std::string_view name, bool ignoreCase) {
  for (const Register& reg : kRegisters) {
    if (ignoreCase ? SameWord(name, reg.name) : name == reg.name) return &reg;
  }
  return nullptr;
}

// The address of a bit: bit n of a bit-addressable byte (20H-2FH in RAM, or
// an SFR at a multiple of 8), or nothing.
std::optional<std::int64_t> BitAddress(std::int64_t byte, std::int64_t bit) {
  if (bit < 0 || bit > 7) return std::nullopt;
  if (byte >= 0x20 && byte <= 0x2F) return (byte - 0x20) * 8 + bit;
  if (byte >= 0x80 && byte <= 0xFF && byte % 8 == 0) return byte + bit;
  return std::nullopt;
}

// How deep the reading of an expression may go (each level of precedence
// is one step, each bracket or name six more) before it is no constant of
// ours: far beyond any address a program writes, far short of the stack's
// end.
constexpr int kMaxNesting = 200;

// Counts one level of nesting for as std::int64_t as it lives.
class Nesting {
 public:
  explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  bool tooDeep() const { return depth_ > kMaxNesting; }

 private:
  int& depth_;
};

// How far a declaration is looked through for its end: no address, name or
// argument of the constructs translated here takes more tokens.
constexpr std::size_t kMaxStatementTokens = 64;

// ===========================================================================
// C51 C

enum class CKind { kIdent, kNumber, kString, kChar, kPunct, kOther };

struct CToken {
  CKind kind;
  std::size_t begin;
  std::size_t end;
  int line;
  int directive;  // 0 in code; else which preprocessor line holds it
  bool macroName = false;
};

// A preprocessor line the translation looks at.
struct CDirective {
  int id;
  int line;
  std::size_t begin;  // the '#'
  std::size_t end;    // before the line's comment or end
  std::string name;   // "include", "pragma", "define", ...
  std::string header;  // include: the file's name as written
  std::string word;    // pragma: its first word
};

// An A51 line inside #pragma asm ... #pragma endasm.
struct CAsmLine {
  std::size_t begin;
  std::size_t end;
  int line;
};

class CLexer {
 public:
  CLexer(std::string_view source, bool utf8, Problems& problems)
      : s_(source), utf8_(utf8), problems_(problems) {}

  void Run();

  std::vector<CToken> tokens;
  std::vector<CDirective> directives;
  std::vector<CAsmLine> asmLines;

 private:
  bool LineStart() const;
  void Directive();
  void SkipToLineEnd(bool splices);
  void Literal(char quote, int directive);
  void SkipSdccAsm();
  void Newline() { ++line_; }

  std::string_view s_;
  bool utf8_;
  Problems& problems_;
  std::size_t at_ = 0;
  int line_ = 1;
  int directive_ = 0;  // the preprocessor line being read, or 0
  int directives_ = 0;
  bool rawAsm_ = false;
};

bool CLexer::LineStart() const {
  std::size_t k = at_;
  while (k > 0 && (s_[k - 1] == ' ' || s_[k - 1] == '\t')) --k;
  return k == 0 || s_[k - 1] == '\n' || (k == 3 && s_.substr(0, 3) == "\xEF\xBB\xBF");
}

// Past the rest of a line; with splices, a backslash before the line end
// joins the next line to it, as the preprocessor does.
void CLexer::SkipToLineEnd(bool splices) {
  while (at_ < s_.size() && s_[at_] != '\n') {
    if (splices && s_[at_] == '\\') {
      std::size_t k = at_ + 1;
      while (k < s_.size() && s_[k] == '\r') ++k;
      if (k < s_.size() && s_[k] == '\n') {
        at_ = k + 1;
        Newline();
        continue;
      }
    }
    ++at_;
  }
}

void CLexer::Literal(char quote, int directive) {
  const std::size_t begin = at_;
  const int line = line_;
  ++at_;
  bool closed = false;
  // Each byte as the preprocessor sees it: a GBK character whose second byte
  // is a backslash escapes what follows, for SDCC as for us.
  while (at_ < s_.size()) {
    const char c = s_[at_];
    if (c == '\\' && at_ + 1 < s_.size()) {
      if (s_[at_ + 1] == '\n') Newline();
      at_ += 2;
      continue;
    }
    if (c == '\n') break;
    ++at_;
    if (c == quote) {
      closed = true;
      break;
    }
  }
  tokens.push_back({quote == '"' ? CKind::kString : CKind::kChar, begin, at_, line, directive});
  if (!closed) {
    // SDCC 4.2 never comes back from a string left open.
    std::string_view words = s_.substr(begin, std::min<std::size_t>(at_ - begin, 24));
    while (!words.empty() && (words.back() == '\r' || Byte(words, words.size() - 1) >= 0x80)) {
      words.remove_suffix(1);
    }
    problems_.Add(line, words,
                  quote == '"' ? "字符串 %s 缺少结尾的双引号“\"”"_gbk : "字符 %s 缺少结尾的单引号“'”"_gbk);
  }
}

// SDCC's own inline assembly, __asm ... __endasm: sdas8051's syntax, left as
// it is.
void CLexer::SkipSdccAsm() {
  for (const std::string_view end : {"__endasm", "_endasm"}) {
    const std::size_t found = s_.find(end, at_);
    if (found != std::string_view::npos) {
      line_ += static_cast<int>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(at_),
                                           s_.begin() + static_cast<std::ptrdiff_t>(found), '\n'));
      at_ = found + end.size();
      return;
    }
  }
  line_ += static_cast<int>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(at_), s_.end(), '\n'));
  at_ = s_.size();
}

void CLexer::Directive() {
  CDirective d;
  d.id = ++directives_;
  d.line = line_;
  d.begin = at_;
  ++at_;
  while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
  std::size_t nameEnd = at_;
  while (nameEnd < s_.size() && IsLetter(Byte(s_, nameEnd))) ++nameEnd;
  d.name = Lower(s_.substr(at_, nameEnd - at_));
  at_ = nameEnd;
  directive_ = d.id;  // what is left of the line is the directive's
  // Where the directive's own words end: before a comment or the line end.
  auto wordsEnd = [&](std::size_t from) {
    std::size_t k = from;
    std::size_t last = from;
    while (k < s_.size() && s_[k] != '\n') {
      if (s_[k] == '/' && k + 1 < s_.size() && (s_[k + 1] == '/' || s_[k + 1] == '*')) break;
      if (!IsSpace(Byte(s_, k))) last = k + 1;
      ++k;
    }
    return last;
  };
  if (d.name == "include") {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    if (at_ < s_.size() && (s_[at_] == '<' || s_[at_] == '"')) {
      const char close = s_[at_] == '<' ? '>' : '"';
      const std::size_t close_at = s_.find(close, at_ + 1);
      const std::size_t eol = s_.find('\n', at_);
      if (close_at != std::string_view::npos && (eol == std::string_view::npos || close_at < eol)) {
        d.header = std::string(s_.substr(at_ + 1, close_at - at_ - 1));
        d.end = close_at + 1;
        directives.push_back(d);
        at_ = close_at + 1;
      }
    }
    return;  // the rest of the line lexes as usual: a comment, or nothing
  }
  if (d.name == "pragma") {
    std::size_t k = at_;
    while (k < s_.size() && (s_[k] == ' ' || s_[k] == '\t')) ++k;
    std::size_t wordEnd = k;
    while (wordEnd < s_.size() && (IsLetter(Byte(s_, wordEnd)) || IsDigit(Byte(s_, wordEnd)) ||
                                   s_[wordEnd] == '_')) {
      ++wordEnd;
    }
    d.word = std::string(s_.substr(k, wordEnd - k));
    d.end = wordsEnd(wordEnd);
    directives.push_back(d);
    if (SameWord(d.word, "asm")) rawAsm_ = true;
    return;
  }
  d.end = wordsEnd(at_);
  directives.push_back(d);
  if (d.name == "error" || d.name == "warning") {
    SkipToLineEnd(true);  // words for a person, not C: "#error don't"
    return;
  }
  if (d.name == "define") {
    // The macro's name is the learner's to choose: never a keyword to
    // translate.
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    const std::size_t begin = at_;
    while (at_ < s_.size() && (IsLetter(Byte(s_, at_)) || IsDigit(Byte(s_, at_)) || s_[at_] == '_')) ++at_;
    if (at_ > begin) {
      tokens.push_back({CKind::kIdent, begin, at_, line_, directive_});
      tokens.back().macroName = true;
    }
  }
}

void CLexer::Run() {
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  while (at_ < s_.size()) {
    const char c = s_[at_];
    const unsigned char u = Byte(s_, at_);
    if (c == '\n') {
      ++at_;
      Newline();
      directive_ = 0;
      continue;
    }
    if (rawAsm_ && LineStart()) {
      // Inside #pragma asm: whole lines of A51, up to #pragma endasm.
      std::size_t k = at_;
      while (k < s_.size() && (s_[k] == ' ' || s_[k] == '\t')) ++k;
      if (k < s_.size() && s_[k] == '#') {
        std::size_t w = k + 1;
        while (w < s_.size() && (s_[w] == ' ' || s_[w] == '\t')) ++w;
        if (SameWord(s_.substr(w, 6), "pragma")) {
          std::size_t v = w + 6;
          while (v < s_.size() && (s_[v] == ' ' || s_[v] == '\t')) ++v;
          if (SameWord(s_.substr(v, 6), "endasm")) {
            rawAsm_ = false;
            at_ = k;
            Directive();
            continue;
          }
        }
      }
      const std::size_t begin = at_;
      SkipToLineEnd(false);
      asmLines.push_back({begin, at_, line_});
      continue;
    }
    if (IsSpace(u)) {
      ++at_;
      continue;
    }
    if (c == '\\' && at_ + 1 < s_.size() && (s_[at_ + 1] == '\n' || s_[at_ + 1] == '\r')) {
      ++at_;  // a splice: the line end after it is passed over
      while (at_ < s_.size() && s_[at_] == '\r') ++at_;
      if (at_ < s_.size() && s_[at_] == '\n') {
        ++at_;
        Newline();
      }
      continue;
    }
    if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '/') {
      SkipToLineEnd(true);
      continue;
    }
    if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '*') {
      // A comment left open is the preprocessor's to report.
      const std::size_t close = s_.find("*/", at_ + 2);
      const std::size_t end = close == std::string_view::npos ? s_.size() : close + 2;
      line_ += static_cast<int>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(at_),
                                           s_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      at_ = end;
      continue;
    }
    if (c == '#' && directive_ == 0 && LineStart()) {
      Directive();
      continue;
    }
    if (c == '"' || c == '\'') {
      Literal(c, directive_);
      continue;
    }
    const std::size_t begin = at_;
    if (IsLetter(u) || c == '_') {
      while (at_ < s_.size() && (IsLetter(Byte(s_, at_)) || IsDigit(Byte(s_, at_)) || s_[at_] == '_')) ++at_;
      const std::string_view word = s_.substr(begin, at_ - begin);
      if ((word == "__asm" || word == "_asm") && directive_ == 0) {
        SkipSdccAsm();
        continue;
      }
      tokens.push_back({CKind::kIdent, begin, at_, line_, directive_});
      continue;
    }
    if (IsDigit(u) || (c == '.' && at_ + 1 < s_.size() && IsDigit(Byte(s_, at_ + 1)))) {
      while (at_ < s_.size()) {
        const unsigned char d = Byte(s_, at_);
        if ((d == '+' || d == '-') && (LowerChar(s_[at_ - 1]) == 'e' || LowerChar(s_[at_ - 1]) == 'p')) {
          ++at_;
        } else if (IsLetter(d) || IsDigit(d) || d == '.' || d == '_') {
          ++at_;
        } else {
          break;
        }
      }
      tokens.push_back({CKind::kNumber, begin, at_, line_, directive_});
      continue;
    }
    if (u >= 0x80) {
      at_ = WideRunEnd(s_, at_, utf8_);
      tokens.push_back({CKind::kOther, begin, at_, line_, directive_});
      continue;
    }
    ++at_;
    tokens.push_back({CKind::kPunct, begin, at_, line_, directive_});
  }
}

// The C side of the translation, over the tokens of one file.
class CTranslator {
 public:
  CTranslator(std::string_view source, bool utf8, Problems& problems)
      : s_(source), utf8_(utf8), problems_(problems), lexer_(source, utf8, problems) {}

  std::string Run();

 private:
  std::string_view Text(std::size_t i) const {
    return s_.substr(t()[i].begin, t()[i].end - t()[i].begin);
  }
  const std::vector<CToken>& t() const { return lexer_.tokens; }
  bool Is(std::size_t i, std::string_view word) const { return i < t().size() && Text(i) == word; }
  bool IsIdent(std::size_t i) const { return i < t().size() && t()[i].kind == CKind::kIdent; }
  // The neighbour on the same logical line kind: code, or the same
  // preprocessor line. kNone past either end.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Next(std::size_t i) const {
    return i + 1 < t().size() && t()[i + 1].directive == t()[i].directive ? i + 1 : kNone;
  }
  std::size_t Prev(std::size_t i) const {
    return i > 0 && t()[i - 1].directive == t()[i].directive ? i - 1 : kNone;
  }
  std::string_view Range(std::size_t first, std::size_t last) const {
    return s_.substr(t()[first].begin, t()[last].end - t()[first].begin);
  }
  // The tokens' text with a single space wherever the source had a gap, so
  // that a comment or a line end between them never moves into the result.
  std::string Joined(std::size_t first, std::size_t last) const;
  // Whether the bytes between two tokens hold anything but blanks.
  bool PlainGap(std::size_t first, std::size_t last) const;
  // Removes tokens first..last and the gap before first, or the tokens one
  // by one where a comment or line end lies among them.
  void Erase(std::size_t first, std::size_t last);
  void Replace(std::size_t first, std::size_t last, std::string text);

  void Includes();
  void Pragmas();
  void Declarations();
  void WideCharacters();
  bool SfrStatement(std::size_t i);
  bool FunctionAttributes(std::size_t close);
  bool Qualifier(std::size_t i);
  void At(std::size_t i);
  void Intrinsic(std::size_t i);
  void PragmaAsmLines();

  std::optional<std::int64_t> Evaluate(std::size_t first, std::size_t last, bool sfrNames) const;
  std::optional<std::int64_t> Parse(std::size_t& i, std::size_t last, int level, bool sfrNames) const;

  std::string_view s_;
  bool utf8_;
  Problems& problems_;
  CLexer lexer_;
  std::vector<Edit> edits_;
  std::map<std::string, std::int64_t> sfrs_;  // byte SFRs by name: the headers' and the program's
  // The program's macros without parameters: their bodies' first and last
  // tokens.
  std::map<std::string, std::pair<std::size_t, std::size_t>> macros_;
  std::set<std::string> intrinsicsUsed_;
  mutable int depth_ = 0;  // of the expression being read
  bool intrinsics_ = false;
  bool stdio_ = false;
  bool printing_ = false;     // printf and its kin, which send through putchar
  bool ownPutchar_ = false;
  bool absolute_ = false;  // absacc.h's XBYTE and its kin
};

std::string CTranslator::Joined(std::size_t first, std::size_t last) const {
  std::string out;
  for (std::size_t i = first; i <= last && i < t().size(); ++i) {
    if (i > first && t()[i].begin > t()[i - 1].end) out += ' ';
    out += Text(i);
  }
  return out;
}

bool CTranslator::PlainGap(std::size_t first, std::size_t last) const {
  for (std::size_t i = first + 1; i <= last; ++i) {
    for (std::size_t k = t()[i - 1].end; k < t()[i].begin; ++k) {
      if (s_[k] != ' ' && s_[k] != '\t') return false;
    }
  }
  return true;
}

void CTranslator::Erase(std::size_t first, std::size_t last) {
  const std::size_t before = first > 0 ? first - 1 : kNone;
  if (before != kNone && PlainGap(before, last)) {
    edits_.push_back({t()[before].end, t()[last].end, ""});
    return;
  }
  for (std::size_t i = first; i <= last; ++i) edits_.push_back({t()[i].begin, t()[i].end, ""});
}

void CTranslator::Replace(std::size_t first, std::size_t last, std::string text) {
  edits_.push_back({t()[first].begin, t()[last].end, std::move(text)});
}

// A C constant expression the declarations use for addresses: numbers,
// parentheses, + - * / % << >> & | ~; with sfrNames, an SFR's name stands
// for its address.
std::optional<std::int64_t> CTranslator::Parse(std::size_t& i, std::size_t last, int level, bool sfrNames) const {
  const Nesting nesting(depth_);
  if (i > last || nesting.tooDeep()) return std::nullopt;
  if (level == 0) {
    // A primary, with its unary operators.
    if (Is(i, "-") || Is(i, "~") || Is(i, "+")) {
      const char op = Text(i)[0];
      ++i;
      const std::optional<std::int64_t> value = Parse(i, last, 0, sfrNames);
      if (!value) return std::nullopt;
      return op == '-' ? -*value : op == '~' ? ~*value : *value;
    }
    if (Is(i, "(")) {
      ++i;
      const std::optional<std::int64_t> value = Parse(i, last, 5, sfrNames);
      if (!value || i > last || !Is(i, ")")) return std::nullopt;
      ++i;
      return value;
    }
    if (t()[i].kind == CKind::kNumber) {
      std::string digits(Text(i));
      while (!digits.empty() && (LowerChar(digits.back()) == 'u' || LowerChar(digits.back()) == 'l')) {
        digits.pop_back();
      }
      int base = 10;
      std::size_t from = 0;
      if (digits.size() > 2 && digits[0] == '0' && LowerChar(digits[1]) == 'x') {
        base = 16;
        from = 2;
      } else if (digits.size() > 2 && digits[0] == '0' && LowerChar(digits[1]) == 'b') {
        base = 2;
        from = 2;
      } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        from = 1;
      }
      std::int64_t value = 0;
      for (std::size_t k = from; k < digits.size(); ++k) {
        const char d = LowerChar(digits[k]);
        const int digit = IsDigit(static_cast<unsigned char>(d)) ? d - '0' : (d >= 'a' && d <= 'f') ? d - 'a' + 10 : 99;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFF) return std::nullopt;
      }
      ++i;
      return value;
    }
    if (t()[i].kind == CKind::kIdent) {
      const std::string name(Text(i));
      ++i;
      const auto sfr = sfrs_.find(name);
      if (sfrNames && sfr != sfrs_.end()) return sfr->second;
      // A name the program #defined: "#define LEDPORT P1".
      const auto macro = macros_.find(name);
      if (macro == macros_.end()) return std::nullopt;
      std::size_t k = macro->second.first;
      const std::optional<std::int64_t> value = Parse(k, macro->second.second, 5, sfrNames);
      return k == macro->second.second + 1 ? value : std::nullopt;
    }
    return std::nullopt;
  }
  std::optional<std::int64_t> left = Parse(i, last, level - 1, sfrNames);
  while (left && i <= last) {
    std::string op(Text(i));
    std::size_t width = 1;
    if ((op == "<" || op == ">") && i + 1 <= last && Is(i + 1, op)) {
      op += op;
      width = 2;
    }
    const int opLevel = (op == "*" || op == "/" || op == "%")  ? 1
                        : (op == "+" || op == "-")             ? 2
                        : (op == "<<" || op == ">>")           ? 3
                        : op == "&"                            ? 4
                        : op == "|"                            ? 5
                                                               : 0;
    if (opLevel != level) break;
    i += width;
    const std::optional<std::int64_t> right = Parse(i, last, level - 1, sfrNames);
    if (!right) return std::nullopt;
    if ((op == "/" || op == "%") && *right == 0) return std::nullopt;
    if ((op == "<<" || op == ">>") && (*right < 0 || *right > 24)) return std::nullopt;
    const std::int64_t a = *left;
    const std::int64_t b = *right;
    left = op == "*" ? a * b : op == "/" ? a / b : op == "%" ? a % b : op == "+" ? a + b : op == "-" ? a - b
         : op == "<<" ? a << b : op == ">>" ? a >> b : op == "&" ? (a & b) : (a | b);
    if (*left > 0xFFFFFF || *left < -0xFFFFFF) return std::nullopt;
  }
  return left;
}

std::optional<std::int64_t> CTranslator::Evaluate(std::size_t first, std::size_t last, bool sfrNames) const {
  if (first == kNone || last == kNone || first > last) return std::nullopt;
  std::size_t i = first;
  const std::optional<std::int64_t> value = Parse(i, last, 5, sfrNames);
  if (i != last + 1) return std::nullopt;
  return value;
}

// The declarations the textbooks' reg51.h and reg52.h make, on one line so
// that no line below moves.
std::string RegisterDeclarations(bool with8052) {
  std::string out;
  for (const Register& reg : kRegisters) {
    if (reg.only8052 && !with8052) continue;
    if (!out.empty()) out += ' ';
    out += reg.bit ? "__sbit __at(" : "__sfr __at(";
    out += Hex(reg.address, 2) + ") " + reg.name + ";";
  }
  return out;
}

// intrins.h's routines the program calls, as C functions. _nop_ and
// _testbit_ are written in place where they are called: one instruction,
// not a call.
std::string IntrinsicDefinitions(const std::set<std::string>& used) {
  struct Definition {
    const char* name;
    const char* code;
  };
  static constexpr Definition kDefinitions[] = {
      {"_crol_", "static unsigned char _crol_(unsigned char c, unsigned char n) { n &= 7; "
                 "return (unsigned char)((c << n) | (c >> ((8 - n) & 7))); }"},
      {"_cror_", "static unsigned char _cror_(unsigned char c, unsigned char n) { n &= 7; "
                 "return (unsigned char)((c >> n) | (c << ((8 - n) & 7))); }"},
      {"_irol_", "static unsigned int _irol_(unsigned int i, unsigned char n) { n &= 15; "
                 "return (unsigned int)((i << n) | (i >> ((16 - n) & 15))); }"},
      {"_iror_", "static unsigned int _iror_(unsigned int i, unsigned char n) { n &= 15; "
                 "return (unsigned int)((i >> n) | (i << ((16 - n) & 15))); }"},
      {"_lrol_", "static unsigned long _lrol_(unsigned long l, unsigned char n) { n &= 31; "
                 "return (l << n) | (l >> ((32 - n) & 31)); }"},
      {"_lror_", "static unsigned long _lror_(unsigned long l, unsigned char n) { n &= 31; "
                 "return (l >> n) | (l << ((32 - n) & 31)); }"},
  };
  std::string out;
  for (const Definition& definition : kDefinitions) {
    if (used.count(definition.name) == 0) continue;
    if (!out.empty()) out += ' ';
    out += definition.code;
  }
  return out;
}

void CTranslator::Includes() {
  for (const CDirective& d : lexer_.directives) {
    if (d.name != "include") continue;
    const std::size_t slash = d.header.find_last_of("/\\");
    const std::string header = Lower(slash == std::string::npos ? d.header : d.header.substr(slash + 1));
    if (header == "reg51.h" || header == "reg52.h") {
      const bool with8052 = header == "reg52.h";
      for (const Register& reg : kRegisters) {
        if (!reg.bit && (with8052 || !reg.only8052)) sfrs_[reg.name] = reg.address;
      }
      edits_.push_back({d.begin, d.end, RegisterDeclarations(with8052)});
    } else if (header == "intrins.h") {
      intrinsics_ = true;
      edits_.push_back({d.begin, d.end, ""});  // filled in once the calls are known
    } else if (header == "stdio.h") {
      stdio_ = true;
    } else if (header == "absacc.h") {
      absolute_ = true;
      edits_.push_back({d.begin, d.end, ""});
    } else if (header == "8051.h" || header == "8052.h" || header == "at89x51.h" || header == "at89x52.h" ||
               header == "regx51.h" || header == "regx52.h") {
      // SDCC's own headers, which declare the same names (and P1_0 and its
      // kin, as the textbooks' AT89X52.H does); a case the file system may
      // not forgive is put right.
      const bool with8052 = header.find('2') != std::string::npos;
      for (const Register& reg : kRegisters) {
        if (!reg.bit && (with8052 || !reg.only8052)) sfrs_[reg.name] = reg.address;
      }
      std::string file = header;
      if (file == "regx51.h") file = "at89x51.h";
      if (file == "regx52.h") file = "at89x52.h";
      if (file != d.header) {
        // SDCC finds its own headers by name alone.
        const std::size_t nameBegin = d.end - d.header.size() - 1;
        edits_.push_back({nameBegin, nameBegin + d.header.size(), file});
      }
    }
  }
}

// The textbooks' compiler controls. The memory model and the listing and
// optimisation switches mean nothing to this build, except a model other
// than small, which it cannot give.
void CTranslator::Pragmas() {
  static constexpr const char* kIgnored[] = {
      "small", "optimize", "ot", "code", "cd", "nocode", "symbols", "sb", "debug", "db", "objectextend",
      "oe", "print", "pr", "noprint", "nopr", "listinclude", "lc", "aregs", "ar", "noaregs", "noar",
      "regfile", "rf", "intvector", "iv", "nointvector", "interval", "registerbank", "rb", "src",
      "moddp2", "cond", "nocond", "pagelength", "pl", "pagewidth", "pw", "warninglevel", "wl", "rom",
      "regparms", "noregparms", "browse", "bro", "noextend", "string", "maxargs", "order", "preprint"};
  for (const CDirective& d : lexer_.directives) {
    if (d.name != "pragma") continue;
    const std::string word = Lower(d.word);
    const std::string_view written = s_.substr(d.begin, d.end - d.begin);
    if (word == "asm") {
      edits_.push_back({d.begin, d.end, "__asm"});
    } else if (word == "endasm") {
      edits_.push_back({d.begin, d.end, "__endasm;"});
    } else if (word == "large" || word == "compact") {
      problems_.Add(d.line, d.word, "不支持“%s”存储模式，只能用 small 模式"_gbk);
    } else if (word == "disable") {
      problems_.Add(d.line, written, "不支持 %s，可在函数头后加 __critical"_gbk);
    } else if (std::find(std::begin(kIgnored), std::end(kIgnored), word) != std::end(kIgnored) &&
               d.word != "noiv") {
      // (SDCC's own "#pragma noiv", in lower case, is left to SDCC.)
      edits_.push_back({d.begin, d.end, ""});
    }
  }
}

// sfr P1 = 0x90;  sfr16 T2 = 0xCC;  sbit LED = P1^0;  sbit F = 0xD5;
bool CTranslator::SfrStatement(std::size_t i) {
  const std::string_view keyword = Text(i);
  const std::size_t name = Next(i);
  const std::size_t equals = name == kNone ? kNone : Next(name);
  if (!IsIdent(name) || equals == kNone || !Is(equals, "=")) return false;
  std::size_t end = equals;
  while (Next(end) != kNone && !Is(Next(end), ";") && !Is(Next(end), ",") && !Is(Next(end), "{") &&
         !Is(Next(end), "}") && end - equals < kMaxStatementTokens) {
    end = Next(end);
  }
  const int line = t()[i].line;
  const std::string statement = Joined(i, end);
  if (end == equals) {
    problems_.Add(line, statement, "“%s”少了地址"_gbk);
    return true;
  }
  const std::size_t first = equals + 1;
  const std::string nameText(Text(name));
  std::int64_t address = 0;
  if (keyword == "sbit") {
    // BASE ^ BIT: the last ^ outside parentheses splits them.
    std::size_t caret = kNone;
    int depth = 0;
    for (std::size_t k = first; k <= end; ++k) {
      if (Is(k, "(")) ++depth;
      if (Is(k, ")")) --depth;
      if (depth == 0 && Is(k, "^")) caret = k;
    }
    if (caret == kNone) {
      const std::optional<std::int64_t> bit = Evaluate(first, end, false);
      if (!bit || *bit < 0 || *bit > 0xFF) {
        problems_.Add(line, statement, "“%s”的位地址要写成 00H～FFH 的常数，或“寄存器^位号”"_gbk);
        return true;
      }
      address = *bit;
    } else {
      const std::optional<std::int64_t> byte = Evaluate(first, caret - 1, true);
      const std::optional<std::int64_t> bit = Evaluate(caret + 1, end, false);
      if (!byte) {
        const std::string base = first < caret ? Joined(first, caret - 1) : std::string();
        problems_.Add(line, base, "“%s”不是已声明的特殊功能寄存器（sfr），sbit 不能取它的位"_gbk);
        return true;
      }
      if (!bit || *bit < 0 || *bit > 7) {
        problems_.Add(line, statement, "“%s”的位号要在 0～7 之间"_gbk);
        return true;
      }
      if (*byte < 0x80 || *byte > 0xFF || *byte % 8 != 0) {
        problems_.Add(line, Joined(first, caret - 1), "“%s”不能按位寻址（地址要能被 8 整除）"_gbk);
        return true;
      }
      address = *byte + *bit;
    }
    Replace(i, i, "__sbit __at(" + Hex(address, 2) + ")");
  } else {
    const std::optional<std::int64_t> value = Evaluate(first, end, false);
    if (!value || *value < 0x80 || *value > 0xFF || (keyword == "sfr16" && *value > 0xFE)) {
      problems_.Add(line, statement, "“%s”：特殊功能寄存器的地址要写成 80H～FFH 的常数"_gbk);
      return true;
    }
    address = *value;
    if (keyword == "sfr") {
      sfrs_[nameText] = address;
      Replace(i, i, "__sfr __at(" + Hex(address, 2) + ")");
    } else {
      // The low byte at the address, the high byte after it; SDCC takes
      // both addresses in one number, the high byte's above.
      Replace(i, i, "__sfr16 __at(" + Hex((address + 1) << 8 | address, 4) + ")");
    }
  }
  Erase(equals, end);
  return true;
}

// After a function's parameter list: interrupt N, using N, reentrant and the
// memory model. Only a run of them ending the declarator is taken, so that
// a variable of one of these names stays a variable.
bool CTranslator::FunctionAttributes(std::size_t close) {
  struct Attribute {
    std::size_t first;
    std::size_t last;
  };
  std::vector<Attribute> run;
  std::size_t k = Next(close);
  while (IsIdent(k)) {
    const std::string_view word = Text(k);
    const std::size_t after = Next(k);
    if (word == "interrupt" || word == "using" || word == "_task_" || word == "_priority_") {
      if (after == kNone || (t()[after].kind != CKind::kNumber && t()[after].kind != CKind::kIdent)) break;
      run.push_back({k, after});
      k = Next(after);
    } else if (word == "reentrant" || word == "small" || word == "compact" || word == "large" ||
               word == "alien") {
      run.push_back({k, k});
      k = after;
    } else {
      break;
    }
  }
  if (run.empty() || k == kNone || !(Is(k, "{") || Is(k, ";") || Is(k, ","))) return false;
  for (const Attribute& a : run) {
    const std::string_view word = Text(a.first);
    const int line = t()[a.first].line;
    if (word == "interrupt") {
      Replace(a.first, a.last, "__interrupt(" + std::string(Text(a.last)) + ")");
    } else if (word == "using") {
      Replace(a.first, a.last, "__using(" + std::string(Text(a.last)) + ")");
    } else if (word == "reentrant") {
      Replace(a.first, a.last, "__reentrant");
    } else if (word == "small") {
      Erase(a.first, a.last);  // what every function is in this build
    } else if (word == "compact" || word == "large") {
      problems_.Add(line, word, "不支持“%s”存储模式，只能用 small 模式"_gbk);
    } else {
      problems_.Add(line, Joined(a.first, a.last), "不支持函数属性“%s”"_gbk);
    }
  }
  return true;
}

// code, data, idata, xdata, pdata, bdata where they qualify a declaration:
// a name or a type word follows, or a pointer's star after a type.
bool CTranslator::Qualifier(std::size_t i) {
  const std::string_view word = Text(i);
  const std::size_t next = Next(i);
  const std::size_t prev = Prev(i);
  if (next == kNone) return false;
  if (prev != kNone && (Is(prev, ".") || Is(prev, ">"))) return false;  // a member
  bool qualifies = IsIdent(next);
  if (!qualifies && Is(next, "*") && IsIdent(prev)) {
    // "uchar code *p" but not "return data * 2".
    static constexpr const char* kNotTypes[] = {"return", "case", "sizeof", "goto", "else", "do"};
    qualifies = std::find(std::begin(kNotTypes), std::end(kNotTypes), Text(prev)) == std::end(kNotTypes);
  }
  if (!qualifies) return false;
  // bdata only places a variable where its bits can be reached; SDCC keeps
  // no such variables, and an ordinary one serves the same program.
  Replace(i, i, word == "bdata" ? "__data" : "__" + std::string(word));
  return true;
}

// unsigned char xdata buffer[16] _at_ 0x1000;
void CTranslator::At(std::size_t i) {
  const int line = t()[i].line;
  std::size_t last = i;
  while (Next(last) != kNone && !Is(Next(last), ";") && !Is(Next(last), "=") && !Is(Next(last), ",") &&
         last - i < kMaxStatementTokens) {
    last = Next(last);
  }
  if (last == i && Prev(i) != kNone && IsIdent(Prev(i)) && !IsIdent(Next(i))) return;  // a variable of that name
  // The declared name: before _at_, past any [size].
  std::size_t k = Prev(i);
  while (k != kNone && Is(k, "]")) {
    int depth = 0;
    while (k != kNone && i - k < kMaxStatementTokens) {
      if (Is(k, "]")) ++depth;
      if (Is(k, "[") && --depth == 0) break;
      k = Prev(k);
    }
    if (k != kNone) k = i - k < kMaxStatementTokens ? Prev(k) : kNone;
  }
  if (last == i || !IsIdent(k)) {
    problems_.Add(line, Joined(i, last), "“%s”要写在变量名后面，后跟地址"_gbk);
    return;
  }
  edits_.push_back({t()[k].begin, t()[k].begin, "__at(" + Joined(i + 1, last) + ") "});
  Erase(i, last);
}

void CTranslator::Intrinsic(std::size_t i) {
  const std::string name(Text(i));
  const std::size_t open = Next(i);
  if (name == "_nop_" || name == "_testbit_") {
    if (open == kNone || !Is(open, "(")) return;
    std::size_t close = open;
    int depth = 0;
    for (std::size_t k = open; k != kNone && k - open < kMaxStatementTokens; k = Next(k)) {
      if (Is(k, "(")) ++depth;
      if (Is(k, ")") && --depth == 0) {
        close = k;
        break;
      }
    }
    if (close == open) return;
    if (name == "_nop_") {
      Replace(i, close, "__asm__(\"nop\")");
    } else if (close > open + 1) {
      const std::string bit = "(" + Joined(open + 1, close - 1) + ")";
      // SDCC makes this one JBC, as _testbit_ is.
      Replace(i, close, "(" + bit + " ? (" + bit + " = 0, 1) : 0)");
    }
  } else if (name == "_chkfloat_" || name == "_push_" || name == "_pop_") {
    problems_.Add(t()[i].line, name, "不支持 intrins.h 的“%s”"_gbk);
  } else {
    intrinsicsUsed_.insert(name);
  }
}

void CTranslator::WideCharacters() {
  for (const CToken& token : t()) {
    if (token.kind == CKind::kOther) {
      ReportWide(problems_, token.line, s_.substr(token.begin, token.end - token.begin), utf8_);
    }
  }
}

void CTranslator::Declarations() {
  static constexpr std::pair<const char*, const char*> kAbsolute[] = {
      {"CBYTE", "((unsigned char volatile __code *) 0)"},  {"DBYTE", "((unsigned char volatile __data *) 0)"},
      {"PBYTE", "((unsigned char volatile __pdata *) 0)"}, {"XBYTE", "((unsigned char volatile __xdata *) 0)"},
      {"CWORD", "((unsigned int volatile __code *) 0)"},   {"DWORD", "((unsigned int volatile __data *) 0)"},
      {"PWORD", "((unsigned int volatile __pdata *) 0)"},  {"XWORD", "((unsigned int volatile __xdata *) 0)"}};
  static constexpr const char* kIntrinsics[] = {"_nop_",  "_testbit_", "_crol_", "_cror_", "_irol_",
                                                "_iror_", "_lrol_",    "_lror_", "_chkfloat_", "_push_", "_pop_"};
  for (std::size_t i = 0; i < t().size(); ++i) {
    const CToken& token = t()[i];
    if (token.kind == CKind::kPunct && Is(i, ")")) {
      FunctionAttributes(i);
      continue;
    }
    if (token.kind == CKind::kIdent && token.macroName) {
      const std::size_t first = Next(i);
      std::size_t last = first;
      while (last != kNone && Next(last) != kNone && last - i < kMaxStatementTokens) last = Next(last);
      if (first != kNone && t()[first].begin > token.end) macros_[std::string(Text(i))] = {first, last};
      continue;
    }
    if (token.kind != CKind::kIdent) continue;
    const std::string_view word = Text(i);
    if (word == "printf" || word == "puts" || word == "putchar" || word == "vprintf" || word == "printf_small" ||
        word == "printf_tiny" || word == "printf_fast") {
      printing_ = true;
      if (word == "putchar" && Prev(i) != kNone && (Is(Prev(i), "char") || Is(Prev(i), "int") ||
                                                    Is(Prev(i), "void"))) {
        ownPutchar_ = true;
      }
    }
    if ((word == "sfr" || word == "sfr16" || word == "sbit") && token.directive == 0) {
      // (In a macro's body the address may be the macro's parameter.)
      SfrStatement(i);
    } else if (word == "bit") {
      if (IsIdent(Next(i))) Replace(i, i, "__bit");
    } else if (word == "code" || word == "data" || word == "idata" || word == "xdata" || word == "pdata" ||
               word == "bdata") {
      Qualifier(i);
    } else if (word == "_at_" && token.directive == 0) {
      At(i);
    } else if (intrinsics_ &&
               std::find(std::begin(kIntrinsics), std::end(kIntrinsics), word) != std::end(kIntrinsics)) {
      Intrinsic(i);
    } else if (absolute_) {
      for (const auto& [name, replacement] : kAbsolute) {
        if (word == name) Replace(i, i, replacement);
      }
    }
  }
}

// Each A51 line inside #pragma asm goes to sdas8051 as SDCC's inline
// assembly does, in sdas8051's syntax.
std::vector<Edit> TranslateA51Line(std::string_view line, std::size_t offset, int number, bool utf8,
                                   Problems& problems);

void CTranslator::PragmaAsmLines() {
  for (const CAsmLine& line : lexer_.asmLines) {
    for (Edit& edit : TranslateA51Line(s_.substr(line.begin, line.end - line.begin), line.begin, line.line, utf8_,
                                       problems_)) {
      edits_.push_back(std::move(edit));
    }
  }
}

std::string CTranslator::Run() {
  lexer_.Run();
  WideCharacters();
  Includes();
  Pragmas();
  Declarations();
  PragmaAsmLines();
  std::string text;
  if (stdio_ && printing_ && !ownPutchar_) {
    // The textbooks' library sends printf's characters out of the serial
    // port, waiting for TI as a program that set TI = 1 first expects; SDCC
    // leaves putchar to the program. It goes on a line of its own after the
    // last, so that no line of the learner's moves.
    const std::string_view end = s_.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    if (!s_.empty() && s_.back() != '\n') text += end;
    text += "__sbit __at(0x99) putchar_TI; __sfr __at(0x99) putchar_SBUF; int putchar(int c) { while (!putchar_TI) ; "
            "putchar_TI = 0; putchar_SBUF = c; return c; }";
    text += end;
  }
  if (intrinsics_) {
    // intrins.h's routines where the header was included, before any call.
    for (Edit& edit : edits_) {
      for (const CDirective& d : lexer_.directives) {
        if (d.name == "include" && Lower(d.header) == "intrins.h" && edit.begin == d.begin && edit.text.empty()) {
          edit.text = IntrinsicDefinitions(intrinsicsUsed_);
        }
      }
    }
  }
  return ApplyEdits(s_, std::move(edits_)) + text;
}

// ===========================================================================
// A51 assembly

enum class AKind { kIdent, kNumber, kString, kPunct, kOther };

struct AToken {
  AKind kind;
  std::size_t begin;  // in the line
  std::size_t end;
};

struct ALine {
  std::string_view text;  // without its line end
  std::size_t offset;     // of text in the source
  int number;             // from 1
  std::vector<AToken> tokens;
  bool control = false;   // a $ control line
};

ALine LexA51(std::string_view text, std::size_t offset, int number, bool utf8, Problems& problems) {
  ALine line{text, offset, number, {}};
  std::size_t at = 0;
  while (at < text.size() && IsSpace(Byte(text, at))) ++at;
  if (at == 0 && at < text.size() && text[at] == '$' && at + 1 < text.size() && IsLetter(Byte(text, at + 1))) {
    line.control = true;
  }
  while (at < text.size()) {
    const char c = text[at];
    const unsigned char u = Byte(text, at);
    if (IsSpace(u)) {
      ++at;
      continue;
    }
    if (c == ';') break;  // the comment, never touched
    const std::size_t begin = at;
    if (c == '\'' || c == '"') {
      ++at;
      bool closed = false;
      while (at < text.size()) {
        if (text[at] == c) {
          // Two quotes in a row stand for one.
          if (at + 1 < text.size() && text[at + 1] == c) {
            at += 2;
            continue;
          }
          ++at;
          closed = true;
          break;
        }
        at = Byte(text, at) >= 0x80 ? WideRunEnd(text, at, utf8) : at + 1;
      }
      if (!closed) {
        std::string_view words = text.substr(begin, std::min<std::size_t>(text.size() - begin, 24));
        while (!words.empty() && (words.back() == '\r' || Byte(words, words.size() - 1) >= 0x80)) {
          words.remove_suffix(1);
        }
        problems.Add(number, words, "%s 缺少结尾的引号"_gbk);
      }
      line.tokens.push_back({AKind::kString, begin, std::min(at, text.size())});
      continue;
    }
    if (IsLetter(u) || c == '_' || c == '?') {
      while (at < text.size() &&
             (IsLetter(Byte(text, at)) || IsDigit(Byte(text, at)) || text[at] == '_' || text[at] == '?')) {
        ++at;
      }
      line.tokens.push_back({AKind::kIdent, begin, at});
      continue;
    }
    if (IsDigit(u)) {
      while (at < text.size() && (IsLetter(Byte(text, at)) || IsDigit(Byte(text, at)) || text[at] == '$')) ++at;
      line.tokens.push_back({AKind::kNumber, begin, at});
      continue;
    }
    if (u >= 0x80) {
      at = WideRunEnd(text, at, utf8);
      line.tokens.push_back({AKind::kOther, begin, std::min(at, text.size())});
      continue;
    }
    ++at;
    line.tokens.push_back({AKind::kPunct, begin, at});
  }
  return line;
}

// An A51 number: 0FFH, 1010B, 17Q or 17O, 99D, 99; sdas8051's and C's 0x1F
// as well.
std::optional<std::int64_t> A51Number(std::string_view text) {
  if (text.empty() || !IsDigit(Byte(text, 0))) return std::nullopt;
  int base = 10;
  std::string_view digits = text;
  if (text.size() > 2 && text[0] == '0' && LowerChar(text[1]) == 'x') {
    base = 16;
    digits = text.substr(2);
  } else {
    const char suffix = LowerChar(text.back());
    if (suffix == 'h') base = 16;
    if (suffix == 'b') base = 2;
    if (suffix == 'q' || suffix == 'o') base = 8;
    if (suffix == 'd') base = 10;
    if (!IsDigit(static_cast<unsigned char>(suffix))) digits = text.substr(0, text.size() - 1);
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char d : digits) {
    const char lower = LowerChar(d);
    const int digit = IsDigit(static_cast<unsigned char>(d)) ? d - '0' : (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : 99;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFF) return std::nullopt;
  }
  return value;
}

// The same number as sdas8051 reads it; the text itself where it already is.
std::string SdasNumber(std::string_view text, std::int64_t value) {
  if (text.size() > 2 && text[0] == '0' && LowerChar(text[1]) == 'x') return std::string(text);
  if (IsDigit(Byte(text, text.size() - 1))) return std::string(text);
  const char suffix = LowerChar(text.back());
  const std::string_view digits = text.substr(0, text.size() - 1);
  if (suffix == 'h') return "0x" + std::string(digits);
  if (suffix == 'b') return "0b" + std::string(digits);
  if (suffix == 'q' || suffix == 'o') return "0o" + std::string(digits);
  return std::to_string(value);
}

bool IsA51Register(std::string_view word) {
  static constexpr const char* kRegisterWords[] = {"A", "AB", "C", "DPTR", "PC", "R0", "R1", "R2",
                                                   "R3", "R4", "R5", "R6", "R7"};
  for (const char* reg : kRegisterWords) {
    if (SameWord(word, reg)) return true;
  }
  return false;
}

// AR0-AR7: a register of the bank USING names, by its address.
std::optional<int> AbsoluteRegister(std::string_view word) {
  if (word.size() == 3 && LowerChar(word[0]) == 'a' && LowerChar(word[1]) == 'r' && word[2] >= '0' && word[2] <= '7') {
    return word[2] - '0';
  }
  return std::nullopt;
}

struct Operator {
  const char* word;
  const char* sdas;
};
constexpr Operator kOperators[] = {{"HIGH", ">"}, {"LOW", "<"},  {"MOD", "%"},  {"AND", "&"}, {"OR", "|"},
                                   {"XOR", "^"},  {"NOT", "~"},  {"SHL", "<<"}, {"SHR", ">>"}};

const Operator* FindOperator(std::string_view word) {
  for (const Operator& op : kOperators) {
    if (SameWord(word, op.word)) return &op;
  }
  return nullptr;
}

enum class Segment { kCode, kData, kIdata, kXdata, kBit };

enum class SymbolKind { kLabel, kValue, kRegisterAlias };

struct ASymbol {
  std::string spelling;  // as first defined
  SymbolKind kind = SymbolKind::kLabel;
  int line = 0;
  // kValue: the defining expression's line and tokens, or a value already
  // known (a place reserved in a data segment).
  const ALine* definition = nullptr;
  std::size_t first = 0;
  std::size_t last = 0;
  std::optional<std::int64_t> known;
  std::string alias;  // kRegisterAlias: R0-R7, A
  bool evaluating = false;
  bool unknown = false;  // worked out, and no constant
};

// What an A51 statement is.
struct Statement {
  std::size_t label = kNoToken;  // a name before ':' or before DB/DW/DS/EQU …
  bool colon = false;
  std::size_t keyword = kNoToken;
  std::size_t operands = 0;  // the first operand's token; the tokens run to the end
  static constexpr std::size_t kNoToken = static_cast<std::size_t>(-1);
};

bool IsNameDirective(std::string_view word) {
  for (const char* directive : {"EQU", "SET", "BIT", "DATA", "IDATA", "XDATA", "CODE", "DB", "DW", "DS", "DBIT",
                                "SEGMENT", "MACRO"}) {
    if (SameWord(word, directive)) return true;
  }
  return false;
}

// Words that start a statement of their own, never a name: "EXTRN CODE (x)".
bool IsStatementWord(std::string_view word) {
  for (const char* directive : {"EXTRN", "EXTERN", "PUBLIC", "NAME", "USING", "ORG", "END", "CSEG", "DSEG", "ISEG",
                                "XSEG", "BSEG", "RSEG"}) {
    if (SameWord(word, directive)) return true;
  }
  return false;
}

Statement ParseStatement(const ALine& line) {
  Statement st;
  const auto& tk = line.tokens;
  const auto word = [&](std::size_t i) { return line.text.substr(tk[i].begin, tk[i].end - tk[i].begin); };
  std::size_t k = 0;
  if (tk.size() >= 2 && tk[0].kind == AKind::kIdent && word(1) == ":") {
    st.label = 0;
    st.colon = true;
    k = 2;
  } else if (tk.size() >= 2 && tk[0].kind == AKind::kIdent && tk[1].kind == AKind::kIdent &&
             IsNameDirective(word(1)) && !IsStatementWord(word(0))) {
    st.label = 0;
    k = 1;
  }
  if (k < tk.size()) {
    st.keyword = k;
    st.operands = k + 1;
  } else {
    st.operands = tk.size();
  }
  return st;
}

bool SdasOwn(const ALine& line) {
  const auto& tk = line.tokens;
  const auto word = [&](std::size_t i) { return line.text.substr(tk[i].begin, tk[i].end - tk[i].begin); };
  for (std::size_t k = 0; k + 1 < tk.size(); ++k) {
    // ".area", ".org", "name .equ 5", but not the bit of "P1.0".
    if (word(k) == "." && tk[k + 1].kind == AKind::kIdent && tk[k + 1].begin == tk[k].end &&
        (k == 0 || tk[k - 1].end < tk[k].begin || word(k - 1) == ":")) {
      return true;
    }
  }
  if (tk.size() >= 2 && tk[0].kind == AKind::kIdent && word(1) == "=") return true;
  return tk.size() >= 2 && tk[0].kind == AKind::kNumber && word(0).back() == '$' && word(1) == ":";
}

class A51Translator {
 public:
  // Far more than a line of a table holds (32 bytes is 63 tokens); what
  // some of the checks below take grows with its square.
  static constexpr std::size_t kMaxLineTokens = 2000;

  A51Translator(std::string_view source, bool utf8, Problems& problems)
      : s_(source), utf8_(utf8), problems_(problems) {}

  // Without a symbol table: a line of inline assembly in a C file, whose
  // names may be the C program's.
  A51Translator(bool utf8, Problems& problems) : utf8_(utf8), problems_(problems), checkNames_(false) {}

  Translated Run();
  std::vector<Edit> Line(const ALine& line);

 private:
  std::string_view Word(const ALine& line, std::size_t i) const {
    return line.text.substr(line.tokens[i].begin, line.tokens[i].end - line.tokens[i].begin);
  }
  bool IsWord(const ALine& line, std::size_t i, std::string_view word) const {
    return i < line.tokens.size() && SameWord(Word(line, i), word);
  }
  ASymbol* Find(std::string_view name) {
    const auto found = symbols_.find(Lower(name));
    return found == symbols_.end() ? nullptr : &found->second;
  }
  void Define(const ALine& line, std::size_t token, SymbolKind kind);
  void Collect();
  void Layout();

  std::optional<std::int64_t> Evaluate(const ALine& line, std::size_t first, std::size_t last);
  std::optional<std::int64_t> Parse(const ALine& line, std::size_t& i, std::size_t last, int level);
  std::optional<std::int64_t> ValueOf(std::string_view name);

  void Operands(const ALine& line, std::size_t first, std::size_t last, std::vector<Edit>& edits,
                bool immediateCheck);
  void DataItems(const ALine& line, std::size_t first, std::vector<Edit>& edits, int width);
  std::size_t ItemEnd(const ALine& line, std::size_t first) const;

  Edit At(const ALine& line, std::size_t first, std::size_t last, std::string text) const {
    return {line.offset + line.tokens[first].begin, line.offset + line.tokens[last].end, std::move(text)};
  }
  // The statement's bytes from token first to the last token, gone.
  Edit Drop(const ALine& line, std::size_t first) const {
    return {line.offset + line.tokens[first].begin, line.offset + line.tokens.back().end, ""};
  }

  std::string_view s_;
  bool utf8_;
  Problems& problems_;
  bool checkNames_ = true;
  std::vector<ALine> lines_;
  std::map<std::string, ASymbol> symbols_;  // by the name in lower case
  std::map<int, int> bank_;                 // a line's USING bank, where it is not 0
  std::map<int, std::int64_t> reserved_;            // a data segment's label: its address, by line
  std::map<int, Segment> segment_;          // a line's segment, where it is not the code's
  int depth_ = 0;                           // of the expression being read
  int endLine_ = 0;                         // END's line, or 0
};

void A51Translator::Define(const ALine& line, std::size_t token, SymbolKind kind) {
  const std::string_view name = Word(line, token);
  const std::string key = Lower(name);
  if (symbols_.count(key) != 0) {
    ASymbol& symbol = symbols_[key];
    if (kind == SymbolKind::kValue && symbol.kind == SymbolKind::kValue) {
      symbol.definition = &line;  // SET: the last value counts
      symbol.first = token + 2;
      symbol.last = line.tokens.size() - 1;
    }
    return;  // a second label: sdas8051 reports it
  }
  if (name.find('?') != std::string_view::npos) {
    problems_.Add(line.number, name, "符号名“%s”里不能有“?”，请改名"_gbk);
  }
  ASymbol symbol;
  symbol.spelling = std::string(name);
  symbol.kind = kind;
  symbol.line = line.number;
  if (kind == SymbolKind::kValue) {
    symbol.definition = &line;
    symbol.first = token + 2;
    symbol.last = line.tokens.size() - 1;
  }
  symbols_.emplace(key, std::move(symbol));
}

// Every name the program defines, before anything is translated: a label may
// be used before the line that places it, and A51 ignores the case of every
// name where sdas8051 does not.
void A51Translator::Collect() {
  for (const ALine& line : lines_) {
    if (line.control) continue;
    const Statement st = ParseStatement(line);
    if (st.keyword != Statement::kNoToken && IsWord(line, st.keyword, "END")) break;
    if (st.label == Statement::kNoToken) continue;
    if (st.colon) {
      Define(line, st.label, SymbolKind::kLabel);
      continue;
    }
    const std::string_view directive = Word(line, st.keyword);
    if (SameWord(directive, "DB") || SameWord(directive, "DW") || SameWord(directive, "DS") ||
        SameWord(directive, "DBIT")) {
      Define(line, st.label, SymbolKind::kLabel);
    } else if (SameWord(directive, "EQU") && st.operands + 1 == line.tokens.size() &&
               (IsA51Register(Word(line, st.operands)) && !SameWord(Word(line, st.operands), "C") &&
                !SameWord(Word(line, st.operands), "DPTR") && !SameWord(Word(line, st.operands), "AB") &&
                !SameWord(Word(line, st.operands), "PC"))) {
      Define(line, st.label, SymbolKind::kRegisterAlias);
      symbols_[Lower(Word(line, st.label))].alias = std::string(Word(line, st.operands));
    } else if (SameWord(directive, "SEGMENT") || SameWord(directive, "MACRO")) {
      Define(line, st.label, SymbolKind::kLabel);
    } else {
      Define(line, st.label, SymbolKind::kValue);
    }
  }
}

// Where the data segments put their labels: A51 reserves RAM with DS in
// DSEG, ISEG, XSEG and BSEG, which this translation turns into plain values,
// since sdas8051's data areas would share addresses with its code area.
void A51Translator::Layout() {
  Segment segment = Segment::kCode;
  std::map<Segment, std::optional<std::int64_t>> counter;
  int bank = 0;
  for (const ALine& line : lines_) {
    if (line.control) continue;
    const Statement st = ParseStatement(line);
    if (bank != 0) bank_[line.number] = bank;
    if (st.keyword == Statement::kNoToken) continue;
    const std::string_view keyword = Word(line, st.keyword);
    const std::size_t count = line.tokens.size();
    if (SameWord(keyword, "END")) {
      endLine_ = line.number;
      break;
    }
    if (SameWord(keyword, "USING")) {
      const std::optional<std::int64_t> value = Evaluate(line, st.operands, count - 1);
      bank = value && *value >= 0 && *value <= 3 ? static_cast<int>(*value) : 0;
      continue;
    }
    const std::pair<const char*, Segment> kSegments[] = {{"CSEG", Segment::kCode},   {"DSEG", Segment::kData},
                                                         {"ISEG", Segment::kIdata},  {"XSEG", Segment::kXdata},
                                                         {"BSEG", Segment::kBit}};
    bool isSegment = false;
    for (const auto& [word, kind] : kSegments) {
      if (!SameWord(keyword, word)) continue;
      isSegment = true;
      segment = kind;
      if (st.operands < count && IsWord(line, st.operands, "AT")) {
        counter[kind] = Evaluate(line, st.operands + 1, count - 1);
      }
    }
    if (segment != Segment::kCode) segment_[line.number] = segment;
    if (isSegment || segment == Segment::kCode) continue;
    if (SameWord(keyword, "ORG")) {
      counter[segment] = Evaluate(line, st.operands, count - 1);
      continue;
    }
    if (SameWord(keyword, "DS") || SameWord(keyword, "DBIT")) {
      if (st.label != Statement::kNoToken && counter[segment]) {
        reserved_[line.number] = *counter[segment];
        symbols_[Lower(Word(line, st.label))].known = *counter[segment];
      }
      const std::optional<std::int64_t> size = Evaluate(line, st.operands, count - 1);
      if (counter[segment] && size) {
        counter[segment] = *counter[segment] + *size;
      } else {
        counter[segment] = std::nullopt;
      }
    }
  }
}

std::optional<std::int64_t> A51Translator::ValueOf(std::string_view name) {
  ASymbol* symbol = Find(name);
  if (symbol != nullptr) {
    if (symbol->known) return symbol->known;
    if (symbol->kind != SymbolKind::kValue || symbol->definition == nullptr || symbol->evaluating ||
        symbol->unknown) {
      return std::nullopt;
    }
    symbol->evaluating = true;
    const ALine& line = *symbol->definition;
    std::optional<std::int64_t> value;
    // BIT P1.0 and its kin: the bit's address.
    if (symbol->first + 2 == symbol->last + 0 && symbol->last < line.tokens.size() &&
        Word(line, symbol->first + 1) == ".") {
      const std::optional<std::int64_t> byte = Evaluate(line, symbol->first, symbol->first);
      const std::optional<std::int64_t> bit = A51Number(Word(line, symbol->last));
      if (byte && bit) value = BitAddress(*byte, *bit);
    } else if (symbol->first <= symbol->last) {
      value = Evaluate(line, symbol->first, symbol->last);
    }
    symbol->evaluating = false;
    // Once worked out, a value stays: names defined by names defined by
    // names are read once each, not once for every way to reach them.
    if (value) {
      symbol->known = value;
    } else {
      symbol->unknown = true;
    }
    return value;
  }
  if (const Register* reg = FindRegister(name, true)) return reg->address;
  return std::nullopt;
}

// A51's constant expressions: numbers, 'c', names whose values are known,
// HIGH LOW NOT and unary minus, * / MOD SHL SHR, + -, AND, XOR, OR.
std::optional<std::int64_t> A51Translator::Parse(const ALine& line, std::size_t& i, std::size_t last, int level) {
  const Nesting nesting(depth_);
  if (i > last || i >= line.tokens.size() || nesting.tooDeep()) return std::nullopt;
  const auto keep = [](std::int64_t value) -> std::optional<std::int64_t> {
    if (value > 0xFFFFFFF || value < -0xFFFFFFF) return std::nullopt;
    return value;
  };
  if (level == 0) {
    const std::string_view word = Word(line, i);
    const Operator* op = FindOperator(word);
    if (word == "-" || word == "+" || word == "~" ||
        (op != nullptr && (SameWord(word, "HIGH") || SameWord(word, "LOW") || SameWord(word, "NOT")))) {
      ++i;
      const std::optional<std::int64_t> value = Parse(line, i, last, 0);
      if (!value) return std::nullopt;
      if (word == "-") return -*value;
      if (word == "+") return *value;
      if (SameWord(word, "HIGH")) return (*value >> 8) & 0xFF;
      if (SameWord(word, "LOW")) return *value & 0xFF;
      return ~*value;
    }
    if (word == "(") {
      ++i;
      const std::optional<std::int64_t> value = Parse(line, i, last, 6);
      if (!value || i > last || Word(line, i) != ")") return std::nullopt;
      ++i;
      return value;
    }
    const AToken& token = line.tokens[i];
    ++i;
    if (token.kind == AKind::kNumber) return A51Number(word);
    if (token.kind == AKind::kString && word.size() == 3) return static_cast<unsigned char>(word[1]);
    if (token.kind == AKind::kIdent) return ValueOf(word);
    return std::nullopt;
  }
  std::optional<std::int64_t> left = Parse(line, i, last, level - 1);
  while (left && i <= last && i < line.tokens.size()) {
    const std::string_view word = Word(line, i);
    const Operator* named = FindOperator(word);
    const std::string op = named != nullptr ? named->sdas : std::string(word);
    const int opLevel = (op == "*" || op == "/" || op == "%" || op == "<<" || op == ">>") ? 1
                        : (op == "+" || op == "-")                                      ? 2
                        : op == "&"                                                     ? 3
                        : op == "^"                                                     ? 4
                        : op == "|"                                                     ? 5
                                                                                        : 0;
    if (opLevel != level || (named != nullptr && (op == ">" || op == "<" || op == "~"))) break;
    ++i;
    const std::optional<std::int64_t> right = Parse(line, i, last, level - 1);
    if (!right) return std::nullopt;
    const std::int64_t a = *left;
    const std::int64_t b = *right;
    if ((op == "/" || op == "%") && b == 0) return std::nullopt;
    if ((op == "<<" || op == ">>") && (b < 0 || b > 24)) return std::nullopt;
    left = keep(op == "*" ? a * b : op == "/" ? a / b : op == "%" ? a % b : op == "<<" ? a << b : op == ">>" ? a >> b
              : op == "+" ? a + b : op == "-" ? a - b : op == "&" ? (a & b) : op == "^" ? (a ^ b) : (a | b));
  }
  return left;
}

std::optional<std::int64_t> A51Translator::Evaluate(const ALine& line, std::size_t first, std::size_t last) {
  if (first > last || last >= line.tokens.size()) return std::nullopt;
  std::size_t i = first;
  const std::optional<std::int64_t> value = Parse(line, i, last, 5);
  if (i != last + 1) return std::nullopt;
  return value;
}

// Where the operand starting at `first` ends: at the next comma outside
// parentheses, or at the last token.
std::size_t A51Translator::ItemEnd(const ALine& line, std::size_t first) const {
  int depth = 0;
  std::size_t k = first;
  for (; k < line.tokens.size(); ++k) {
    const std::string_view word = Word(line, k);
    if (word == "(") ++depth;
    if (word == ")") --depth;
    if (word == "," && depth <= 0) break;
  }
  return k == first ? first : k - 1;
}

// Operands and expressions in sdas8051's words: numbers, $, the named
// operators, bit addresses, names in the case they were defined in.
void A51Translator::Operands(const ALine& line, std::size_t first, std::size_t last, std::vector<Edit>& edits,
                             bool immediateCheck) {
  const auto& tk = line.tokens;
  for (std::size_t i = first; i <= last && i < tk.size(); ++i) {
    const std::string_view word = Word(line, i);
    const AToken& token = tk[i];
    // X.n: bit n of a byte.
    if ((token.kind == AKind::kIdent || token.kind == AKind::kNumber) && i + 2 <= last &&
        Word(line, i + 1) == "." && tk[i + 2].kind == AKind::kNumber && tk[i + 1].begin == token.end &&
        tk[i + 2].begin == tk[i + 1].end) {
      const Register* reg = token.kind == AKind::kIdent && Find(word) == nullptr ? FindRegister(word, true) : nullptr;
      if (reg != nullptr && !reg->bit) {
        i += 2;  // sdas8051 knows P1.0 and its kin
        continue;
      }
      const std::optional<std::int64_t> byte = Evaluate(line, i, i);
      const std::optional<std::int64_t> bit = A51Number(Word(line, i + 2));
      const std::optional<std::int64_t> address = byte && bit ? BitAddress(*byte, *bit) : std::nullopt;
      if (address) {
        edits.push_back(At(line, i, i + 2, Hex(*address, 2)));
      } else if (checkNames_) {
        problems_.Add(line.number, line.text.substr(token.begin, tk[i + 2].end - token.begin),
                      "“%s”不能按位寻址：位所在的字节要在 20H～2FH，或是地址能被 8 整除的特殊功能寄存器"_gbk);
      }
      i += 2;
      continue;
    }
    if (immediateCheck && word == "#") {
      const std::size_t end = ItemEnd(line, i + 1);
      const std::optional<std::int64_t> value = Evaluate(line, i + 1, end);
      if (value && (*value > 0xFF || *value < -0x80)) {
        problems_.Add(line.number, line.text.substr(tk[i].begin, tk[end].end - tk[i].begin),
                      "立即数 %s 超出了一个字节（0～255）"_gbk);
      }
      continue;
    }
    if (token.kind == AKind::kNumber) {
      if (word.back() == '$' && word.size() > 1) continue;  // sdas8051's local label, 1$
      const std::optional<std::int64_t> value = A51Number(word);
      if (!value) {
        problems_.Add(line.number, word, "数“%s”的写法不对"_gbk);
        continue;
      }
      const std::string sdas = SdasNumber(word, *value);
      if (sdas != word) edits.push_back(At(line, i, i, sdas));
      continue;
    }
    if (token.kind == AKind::kPunct && word == "$") {
      edits.push_back(At(line, i, i, "."));
      continue;
    }
    if (token.kind != AKind::kIdent) continue;
    if (const Operator* op = FindOperator(word)) {
      if (std::string_view(op->sdas) == ">" || std::string_view(op->sdas) == "<" ||
          std::string_view(op->sdas) == "~") {
        // A unary operator: sdas8051 wants it against its operand.
        const std::size_t end = i + 1 < tk.size() ? tk[i + 1].begin : token.end;
        edits.push_back({line.offset + token.begin, line.offset + end, op->sdas});
      } else {
        edits.push_back(At(line, i, i, op->sdas));
      }
      continue;
    }
    if (IsA51Register(word)) continue;
    if (ASymbol* symbol = Find(word)) {
      if (symbol->kind == SymbolKind::kRegisterAlias) {
        edits.push_back(At(line, i, i, symbol->alias));
      } else if (symbol->spelling != word) {
        edits.push_back(At(line, i, i, symbol->spelling));
      }
      continue;
    }
    if (const std::optional<int> reg = AbsoluteRegister(word)) {
      const auto bank = bank_.find(line.number);
      edits.push_back(At(line, i, i, Hex((bank == bank_.end() ? 0 : bank->second) * 8 + *reg, 2)));
      continue;
    }
    if (const Register* reg = FindRegister(word, true)) {
      if (SdasLacks(word)) edits.push_back(At(line, i, i, Hex(reg->address, 2)));
      continue;
    }
    if (checkNames_) problems_.Add(line.number, word, "符号“%s”没有定义（标号或寄存器名写错了？）"_gbk);
  }
}

// DB and DW items: strings byte by byte, values checked against the width.
void A51Translator::DataItems(const ALine& line, std::size_t first, std::vector<Edit>& edits, int width) {
  const auto& tk = line.tokens;
  std::size_t i = first;
  while (i < tk.size()) {
    const std::size_t end = ItemEnd(line, i);
    const std::string_view word = Word(line, i);
    if (tk[i].kind == AKind::kString && end == i && width == 1 && word.size() >= 2) {
      // sdas8051's .db takes one character from a string; each byte becomes
      // an item of its own, a character where it can be written as one.
      std::string items;
      const std::string_view inside = word.substr(1, word.size() - (word.back() == word.front() ? 2 : 1));
      for (std::size_t k = 0; k < inside.size(); ++k) {
        const unsigned char c = Byte(inside, k);
        if (c == static_cast<unsigned char>(word.front()) && k + 1 < inside.size() &&
            Byte(inside, k + 1) == c) {
          ++k;  // a doubled quote is one
        }
        if (!items.empty()) items += ',';
        if (IsLetter(c) || IsDigit(c) || c == ' ') {
          items += '\'';
          items += static_cast<char>(c);
          items += '\'';
        } else {
          items += Hex(c, 2);
        }
      }
      if (items.empty()) {
        problems_.Add(line.number, word, "空字符串 %s 不能放进 DB"_gbk);
      } else {
        edits.push_back(At(line, i, i, items));
      }
    } else {
      const std::optional<std::int64_t> value = Evaluate(line, i, end);
      const std::int64_t limit = width == 1 ? 0xFF : 0xFFFF;
      if (value && (*value > limit || *value < -(limit + 1) / 2)) {
        problems_.Add(line.number, line.text.substr(tk[i].begin, tk[end].end - tk[i].begin),
                      width == 1 ? "DB 的值 %s 超出了一个字节（0～255）"_gbk : "DW 的值 %s 超出了两个字节（0～65535）"_gbk);
      }
      Operands(line, i, end, edits, false);
    }
    i = end + 2;  // past the comma
  }
}

// One statement of A51 in sdas8051's words.
std::vector<Edit> A51Translator::Line(const ALine& line) {
  std::vector<Edit> edits;
  const auto& tk = line.tokens;
  if (tk.empty()) return edits;
  for (const AToken& token : tk) {
    if (token.kind == AKind::kOther) {
      ReportWide(problems_, line.number, line.text.substr(token.begin, token.end - token.begin), utf8_);
    }
  }
  if (tk.size() > kMaxLineTokens) {
    problems_.Add(line.number, line.text.substr(tk[0].begin, std::min<std::size_t>(tk[1].end - tk[0].begin, 24)),
                  "这一行太长了，请分成几行"_gbk);
    return edits;
  }
  const bool hashInclude = Word(line, 0) == "#" && IsWord(line, 1, "include");
  if (line.control || hashInclude) {
    // $MOD51, $NOLIST, $INCLUDE (REG52.INC), #include <reg52.inc>: the
    // registers' names are sdas8051's own already, and the listing is
    // sdas8051's to lay out.
    if (hashInclude || IsWord(line, 1, "include") || IsWord(line, 1, "inc")) {
      bool registers = false;
      for (std::size_t i = 2; i < tk.size(); ++i) {
        const std::string word = Lower(Word(line, i));
        if (word == "reg51" || word == "reg52" || word == "at89x51" || word == "at89x52" || word == "regx51" ||
            word == "regx52" || word == "8051" || word == "8052") {
          registers = true;
        }
      }
      if (!registers) {
        problems_.Add(line.number, line.text.substr(tk[0].begin, tk.back().end - tk[0].begin),
                      "不支持包含其他文件：%s"_gbk);
        return edits;
      }
    }
    edits.push_back({line.offset + tk[0].begin, line.offset + tk.back().end, ""});
    return edits;
  }
  const Statement st = ParseStatement(line);
  if (st.label != Statement::kNoToken) {
    const std::string_view name = Word(line, st.label);
    ASymbol* symbol = Find(name);
    if (symbol != nullptr && symbol->spelling != name && symbol->kind != SymbolKind::kRegisterAlias) {
      edits.push_back(At(line, st.label, st.label, symbol->spelling));
    }
  }
  if (st.keyword == Statement::kNoToken) return edits;
  const std::size_t last = tk.size() - 1;
  const std::string_view keyword = Word(line, st.keyword);
  const auto is = [&](std::string_view word) { return SameWord(keyword, word); };
  const auto operandsEdit = [&]() {
    if (st.operands <= last) Operands(line, st.operands, last, edits, false);
  };
  if (tk[st.keyword].kind != AKind::kIdent) {
    operandsEdit();
    return edits;
  }
  const bool code = segment_.count(line.number) == 0;
  if (is("ORG") && !code) {
    edits.push_back(Drop(line, st.keyword));  // where the next reserved place goes
  } else if (is("ORG")) {
    edits.push_back(At(line, st.keyword, st.keyword, ".org"));
    operandsEdit();
  } else if (is("END")) {
    edits.push_back(Drop(line, st.keyword));
  } else if (is("EQU") || is("SET") || is("DATA") || is("IDATA") || is("XDATA") || is("CODE") || is("BIT")) {
    if (st.label == Statement::kNoToken) {
      problems_.Add(line.number, keyword, "%s 前面要写符号名"_gbk);
      return edits;
    }
    ASymbol* symbol = Find(Word(line, st.label));
    if (symbol != nullptr && symbol->kind == SymbolKind::kRegisterAlias) {
      edits.clear();
      edits.push_back(Drop(line, st.label));  // its uses name the register
      return edits;
    }
    edits.push_back(At(line, st.keyword, st.keyword, "="));
    if (is("BIT") && st.operands <= last) {
      const std::optional<std::int64_t> address = ValueOf(Word(line, st.label));
      if (address && *address >= 0 && *address <= 0xFF) {
        edits.push_back(At(line, st.operands, last, Hex(*address, 2)));
      } else {
        problems_.Add(line.number, line.text.substr(tk[st.operands].begin, tk[last].end - tk[st.operands].begin),
                      "“%s”不是位地址（写成 P1.0、20H.3 或 00H～FFH 的常数）"_gbk);
      }
    } else {
      operandsEdit();
    }
  } else if (is("DB") || is("DW")) {
    if (st.label != Statement::kNoToken && !st.colon) {
      edits.push_back({line.offset + tk[st.label].end, line.offset + tk[st.label].end, ":"});
    }
    edits.push_back(At(line, st.keyword, st.keyword, is("DB") ? ".db" : ".dw"));
    DataItems(line, st.operands, edits, is("DB") ? 1 : 2);
  } else if ((is("DS") || is("DBIT")) && !code) {
    // A place in RAM: its label is its address.
    edits.clear();
    const auto reserved = reserved_.find(line.number);
    if (reserved != reserved_.end()) {
      edits.push_back({line.offset + tk[st.label].begin, line.offset + tk.back().end,
                       Find(Word(line, st.label))->spelling + " = " + Hex(reserved->second, 2)});
    } else {
      edits.push_back(Drop(line, st.label != Statement::kNoToken ? st.label : st.keyword));
    }
  } else if (is("DBIT")) {
    problems_.Add(line.number, keyword, "%s 只能用在 BSEG 段里"_gbk);
  } else if (is("DS")) {
    {
      if (st.label != Statement::kNoToken && !st.colon) {
        edits.push_back({line.offset + tk[st.label].end, line.offset + tk[st.label].end, ":"});
      }
      edits.push_back(At(line, st.keyword, st.keyword, ".ds"));
      operandsEdit();
    }
  } else if (is("CSEG")) {
    if (st.operands <= last && IsWord(line, st.operands, "AT")) {
      edits.push_back(At(line, st.keyword, st.operands, ".org"));
      if (st.operands < last) Operands(line, st.operands + 1, last, edits, false);
    } else {
      edits.push_back(Drop(line, st.keyword));
    }
  } else if (is("DSEG") || is("ISEG") || is("XSEG") || is("BSEG")) {
    if (st.operands > last || !IsWord(line, st.operands, "AT")) {
      problems_.Add(line.number, keyword, "%s 要写成“%s AT 地址”"_gbk);
    }
    edits.push_back(Drop(line, st.keyword));
  } else if (is("USING") || is("NAME") || is("PUBLIC")) {
    // One file is the whole program: nothing to name or export. USING only
    // tells which bank AR0-AR7 stand for.
    edits.push_back(Drop(line, st.keyword));
  } else if (is("EXTRN") || is("EXTERN") || is("SEGMENT") || is("RSEG")) {
    problems_.Add(line.number, keyword, "不支持“%s”：程序要写在一个文件里，用 ORG 或 CSEG AT 定位"_gbk);
  } else if (is("MACRO") || is("ENDM") || is("REPT") || is("IRP") || is("IRPC") || is("EXITM") || is("LOCAL")) {
    problems_.Add(line.number, keyword, "不支持宏（%s）"_gbk);
  } else if (is("IF") || is("IFDEF") || is("IFNDEF") || is("ELSE") || is("ELSEIF") || is("ENDIF")) {
    problems_.Add(line.number, keyword, "不支持条件汇编（%s）"_gbk);
  } else {
    // An instruction. A51's generic jump and call become the std::int64_t ones,
    // which reach everywhere.
    const bool lower = keyword.size() > 1 && keyword[1] >= 'a' && keyword[1] <= 'z';
    if (is("JMP") && !(st.operands <= last && Word(line, st.operands) == "@")) {
      edits.push_back(At(line, st.keyword, st.keyword, lower ? "ljmp" : "LJMP"));
    } else if (is("CALL")) {
      edits.push_back(At(line, st.keyword, st.keyword, lower ? "lcall" : "LCALL"));
    }
    const bool wide = is("MOV") && st.operands <= last && IsWord(line, st.operands, "DPTR");
    if (st.operands <= last) Operands(line, st.operands, last, edits, !wide);
  }
  return edits;
}

Translated A51Translator::Run() {
  // Lines, each with its own line end.
  std::vector<std::string_view> ends;
  std::size_t at = 0;
  int number = 1;
  while (at < s_.size()) {
    std::size_t eol = s_.find('\n', at);
    const std::size_t next = eol == std::string_view::npos ? s_.size() : eol + 1;
    std::size_t textEnd = eol == std::string_view::npos ? s_.size() : eol;
    if (textEnd > at && s_[textEnd - 1] == '\r') --textEnd;
    std::size_t textBegin = at;
    if (at == 0 && s_.substr(0, 3) == "\xEF\xBB\xBF") textBegin = 3;
    lines_.push_back(LexA51(s_.substr(textBegin, textEnd - textBegin), textBegin, number, utf8_, problems_));
    ends.push_back(s_.substr(textEnd, next - textEnd));
    at = next;
    ++number;
  }
  // A file that says anything only sdas8051 says (a directive with a dot,
  // "name = value", a local label "1$:") is sdas8051's own.
  for (const ALine& line : lines_) {
    if (SdasOwn(line)) {
      problems_.Clear();  // sdas8051 speaks for itself
      return {std::string(s_), IdentityLines(s_), {}};
    }
  }
  Collect();
  Layout();
  // What the layout could not work out yet, with its places still unknown,
  // is worked out afresh.
  for (auto& [name, symbol] : symbols_) symbol.unknown = false;

  Translated out;
  std::vector<std::string> texts;
  std::vector<bool> statements;
  Problems scratch(utf8_);
  for (const ALine& line : lines_) {
    if (endLine_ != 0 && line.number > endLine_) break;  // A51 reads nothing after END
    std::vector<Edit> edits = Line(line);
    for (Edit& edit : edits) {
      edit.begin -= line.offset;
      edit.end -= line.offset;
    }
    std::string text = ApplyEdits(line.text, std::move(edits));
    if (line.number == 1 && line.offset == 3) text = std::string(s_.substr(0, 3)) + text;
    // Whether anything but blanks and a comment is left.
    const ALine after = LexA51(text, 0, line.number, utf8_, scratch);
    statements.push_back(!after.tokens.empty() && !(after.tokens.size() == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0));
    texts.push_back(std::move(text));
  }
  // sdas8051 places code where .org says only in an absolute area. It is
  // opened on the line before the first statement, which holds nothing else
  // to say, or where the program starts on its first line, on a line of its
  // own.
  const auto first = std::find(statements.begin(), statements.end(), true);
  const std::size_t firstIndex = static_cast<std::size_t>(first - statements.begin());
  const bool inserted = first != statements.end() && firstIndex == 0;
  const std::size_t host = first == statements.end() ? texts.size() : inserted ? 0 : firstIndex - 1;
  const std::string kArea = "\t.area CSEG (ABS,CODE)";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view end = ends[i];
    const int original = lines_[i].number;
    std::string& text = texts[i];
    const std::size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    if (i == host && inserted) {
      out.text += text.substr(0, bom) + kArea + std::string(end.empty() ? "\n" : end);
      out.originalLine.push_back(original);
      text.erase(0, bom);
    } else if (i == host) {
      const std::string_view rest = std::string_view(text).substr(bom);
      const bool blank =
          std::all_of(rest.begin(), rest.end(), [](char c) { return IsSpace(static_cast<unsigned char>(c)); });
      text = text.substr(0, bom) + kArea + (blank ? std::string() : "\t" + std::string(rest));
    }
    out.text += text;
    out.text += end;
    out.originalLine.push_back(original);
  }
  // A last line left empty, with no line end after it, is no line.
  out.originalLine.resize(static_cast<std::size_t>(CountLines(out.text)));
  return out;
}

std::vector<Edit> TranslateA51Line(std::string_view line, std::size_t offset, int number, bool utf8,
                                   Problems& problems) {
  A51Translator translator(utf8, problems);
  std::string_view text = line;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const ALine lexed = LexA51(text, offset, number, utf8, problems);
  return translator.Line(lexed);
}

}  // namespace

Translated TranslateForSdcc(SourceLanguage language, std::string_view source) {
  const bool utf8 = IsValidUtf8(source);
  Problems problems(utf8);
  Translated out;
  if (language == SourceLanguage::C) {
    CTranslator translator(source, utf8, problems);
    out.text = translator.Run();
    out.originalLine = IdentityLines(out.text);
    const int last = std::max(CountLines(source), 1);
    for (int& line : out.originalLine) line = std::min(line, last);  // what comes after the learner's last line
  } else {
    A51Translator translator(source, utf8, problems);
    out = translator.Run();
  }
  out.problems = problems.Take();
  std::stable_sort(out.problems.begin(), out.problems.end(),
                   [](const DialectProblem& a, const DialectProblem& b) { return a.line < b.line; });
  return out;
}

}  // namespace board51
