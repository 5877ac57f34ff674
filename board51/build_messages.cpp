/*
 * Turns what sdcc, the preprocessor, the assembler and sdld printed during a build into
 * BuildMessage entries. ParseBuildMessages gives the whole output to a Reader. Its Read splits the
 * output into lines, drops noise and joins continuation lines onto the message before them. It
 * also maps lines in the learner's file back to the learner's own line numbers. Take then gives
 * each message the first table explanation whose key its words contain, lets that entry decide
 * whether it is an error, and converts the words to GBK.
 */
#include "board51/build_messages.h"

#include <cstddef>
#include <string>
#include <utility>

#include "radixcore/gbk.h"

namespace board51 {
namespace {

// The mistakes learners make most, by words of the tools' own messages. The
// first entry whose key the message holds explains it; the more particular
// keys come first. error, where set, says whether the message stops the
// build whatever word the tool used (sdld calls some fatal faults warnings).
struct Explanation {
  const char* key;
  ByteText text;
  // -1 keeps the error flag the tool's own word gave; in Take, 1 makes the message an error and 0
  // makes it a non-error.
  int error = -1;
};

// Built once, on the first call, as a function-local static. Order is lookup order: "syntax error:
// token -> ''" must stay before the shorter "syntax error: token ->", and "Undefined Global
// '_putchar'" before "Undefined Global '_", which comes before "Undefined Global".
const std::vector<Explanation>& Explanations() {
  static const std::vector<Explanation> kTable = {
      // sdcc: the parser
      {"syntax error: token -> ''",
       "程序到文件末尾还没有结束：多半是少了“}”，检查花括号是否一一配对。"_gbk},
      {"syntax error: token ->",
       "语法错误，编译器读到这里读不下去了：最常见的是上一行末尾少了分号“;”，其次是括号不配对或写错了字。"_gbk},
      {"Syntax error, declaration ignored",
       "这一行的声明编译器看不懂：检查类型名、关键字和变量名的拼写。"_gbk},
      // sdcc: names and declarations
      {"Undefined identifier",
       "用到的名字没有定义：检查拼写和大小写，变量是否先声明了，定义它的头文件是否包含了。"_gbk},
      {"implicit declaration",
       "函数在调用之前没有定义也没有声明：把函数写在调用它的地方前面，或在文件开头写上函数原型。"_gbk},
      {"Duplicate symbol", "同一个名字定义了两次：删掉一个，或给其中一个改名。"_gbk},
      {"previously defined here", "这是它前一次定义的地方。"_gbk},
      {"already has body", "同一个函数写了两遍：一个函数只能定义一次。"_gbk},
      {"conflict with previous declaration",
       "函数的定义和前面的声明（原型）不一致：返回类型、参数个数和类型都要相同。"_gbk},
      {"Label undefined", "goto 要跳到的标号没有定义。"_gbk},
      {"already has a service routine", "同一个中断号写了两个中断函数。"_gbk},
      // sdcc: calls and types
      {"too few parameters", "调用函数时给的参数比函数定义的少。"_gbk},
      {"too many parameters",
       "调用函数时给的参数比函数定义的多；函数没有事先声明就调用，也会这样报。"_gbk},
      {"called object is not a function", "这个名字不是函数，却被当作函数调用了。"_gbk},
      {"incompatible types",
       "类型不匹配：赋值、传参或返回时两边的类型不一样，例如把字符串或指针当作整数。"_gbk},
      {"indirections to different types",
       "类型不匹配：赋值两边一个是指针（或数组、字符串），一个不是，或指向的类型不同。"_gbk},
      {"not a structure/union member", "结构体里没有这个成员，检查成员名的拼写。"_gbk},
      {"Structure/Union expected", "“.”或“->”左边要是结构体（或指向结构体的指针）。"_gbk},
      {"cannot assign values to arrays", "数组不能整个赋值，要一个元素一个元素地赋。"_gbk},
      {"Attempt to assign value to a constant", "等号左边不能被赋值：它是常量、数组名或表达式。"_gbk},
      {"'lvalue' required", "等号左边不能被赋值：它是常量、数组名或表达式。"_gbk},
      {"void function returning value", "void 函数不能用 return 返回值。"_gbk},
      {"must return value", "函数声明了返回值类型，却没有用 return 返回一个值。"_gbk},
      {"statement out of context", "break 或 continue 只能写在循环或 switch 里面。"_gbk},
      {"Array or Pointer to bit", "bit、sbit、sfr 不能做成数组或指针。"_gbk},
      {"Array or pointer required", "只有数组或指针才能用“[]”取元素。"_gbk},
      {"no type specifier", "声明少了类型，例如 unsigned char。"_gbk},
      {"Old style C declaration", "编译器把这里当成了声明却看不懂：多半是上一行少了分号，或类型名拼错了。"_gbk},
      {"two or more data types", "一个声明里出现了两个类型：多半是上一行末尾少了分号。"_gbk},
      {"newline in string constant", "字符串没有在这一行里结束：缺少结尾的双引号“\"”。"_gbk},
      {"stray", "这里有一个 C 语言里不该出现的字符（例如全角符号或多余的“\\”）。"_gbk},
      {"absolute address for sfr", "特殊功能寄存器的地址要在 80H～FFH 之间。"_gbk},
      // sdcc: warnings worth understanding
      {"overflow in implicit constant conversion",
       "常数超出了变量类型能存的范围，例如 unsigned char 只能存 0～255。"_gbk},
      {"comparison is always",
       "比较的结果永远一样：例如 unsigned char 永远小于 256，这样的循环不会结束。"_gbk},
      {"may be used before initialization", "变量还没有赋值就用了，它的值是不确定的。"_gbk},
      {"unreachable code", "这里的代码永远执行不到，例如写在 while(1) 死循环的后面。"_gbk},
      {"outside of the array bounds", "数组下标越界：下标从 0 开始，最大是元素个数减 1。"_gbk},
      {"unreferenced function argument", "函数的参数没有用到，可以不管。"_gbk},
      {"unreferenced local variable", "定义了局部变量却没有用到，可以不管。"_gbk},
      {"conditional flow changed by optimizer",
       "编译器发现某个条件永远成立（或永远不成立），把它优化掉了，一般可以不管。"_gbk},
      {"dividing by 0", "除数是 0。"_gbk},
      // the preprocessor
      {"No such file or directory", "找不到要包含的文件：检查 #include 后面的文件名是否写对。"_gbk},
      {"unterminated comment", "注释“/*”没有用“*/”结束。"_gbk},
      {"missing terminating", "字符串或字符常量缺少结尾的引号。"_gbk},
      {"unterminated #if", "#if 或 #ifdef 缺少配对的 #endif。"_gbk},
      {"this is the location of the previous definition", "这是它前一次定义的地方。"_gbk, 0},
      {"redefined", "同一个宏定义了两次，后一次的内容不同。"_gbk},
      // the linker
      {"Undefined Global '_putchar'",
       "printf 要靠 putchar 送出每个字符：需要自己写一个 putchar 函数，把字符从串口发出去。"_gbk, 1},
      {"Undefined Global '_",
       "找不到这个函数或变量的定义：可能只写了声明没有写函数体，或前后名字拼写不一致。"_gbk, 1},
      {"Undefined Global", "汇编程序用到的标号或符号没有定义：检查拼写，以及特殊功能寄存器名是否写对。"_gbk, 1},
      {"Insufficient ROM", "程序太大，程序存储器放不下：减小常量表或程序。"_gbk},
      {"in internal RAM",
       "内部 RAM 不够用：全局变量和数组太多太大。不变的表格加 code 放进程序存储器，大数组可以放进 xdata。"_gbk},
      {"Insufficient space in data memory",
       "内部 RAM 不够用：全局变量和数组太多太大。不变的表格加 code 放进程序存储器，大数组可以放进 xdata。"_gbk},
      {"Byte PCR relocation error",
       "相对跳转（SJMP、JZ、JNZ、JC、JNC、JB、JNB、DJNZ、CJNE）的目标太远，超出了 -128～+127 字节：改用 LJMP，或把目标挪近。"_gbk,
       1},
      {"2K Page relocation error", "AJMP、ACALL 只能到达同一个 2 KB 区里的地址：改用 LJMP、LCALL。"_gbk, 1},
      {"memory overlap", "两段程序或数据放到了同一个地址上，互相覆盖：检查 ORG 的地址。"_gbk, 1},
      // the assembler
      {"<u> undefined symbol", "用到的符号没有定义：检查标号或特殊功能寄存器名的拼写。"_gbk},
      {"<m> multiple definitions", "同一个标号定义了两次。"_gbk},
      {"<p> phase error", "标号的位置在两遍汇编之间变了，通常是因为有标号重复定义，先改正那个错误。"_gbk},
      {"<o> .org in REL area or directive / mnemonic error", "指令或伪指令写错了，汇编器不认识。"_gbk},
      {"<a> machine specific addressing",
       "这条指令不能用这样的操作数（例如 MOV R0,R1 或 @R2），或者跳转的目标太远。"_gbk},
      {"<d> direct page addressing", "直接地址超出了 00H～FFH。"_gbk},
      {"<q> missing or improper operators",
       "操作数或表达式写得不对：检查逗号、括号、# 号和数的写法。"_gbk},
      {"truncated to", "数值太大，超出了能存的位数，被截掉了高位。"_gbk},
  };
  return kTable;
}

// A linear scan with a plain substring search on the words before GBK conversion; nullptr when no
// key appears.
const Explanation* Explain(std::string_view text) {
  for (const Explanation& entry : Explanations()) {
    if (text.find(entry.key) != std::string_view::npos) return &entry;
  }
  return nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Strips spaces, tabs and carriage returns at both ends, so output with CRLF line ends parses the
// same as LF.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// substr clamps, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The part after the last slash of either kind, so "C:\tmp\main.c" and "src/main.c" both give
// "main.c".
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A number at `at`, and where it ends; -1 when no digit is there or it has
// more digits than a line number can.
int ReadNumber(std::string_view text, std::size_t& at) {
  const std::size_t begin = at;
  int value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    // A tenth digit returns -1, so the value stays below 10^9 and fits an int; at is then left
    // past the digits read.
    if (at - begin >= 9) return -1;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at == begin ? -1 : value;
}

// The text a tool printed, in GBK: most of it is ASCII, but a name or a
// token it quotes comes from the learner's file, which may be either.
ByteText ToGbk(std::string_view text) {
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ByteText(text);
  // When the bytes, read as UTF-8, survive the conversion to GBK and back unchanged, they are
  // taken as UTF-8 and the GBK form is returned; otherwise the bytes are kept as they are.
  const std::string back = Utf8FromGbk(GbkFromUtf8(text));
  return back == text ? GbkFromUtf8(text) : ByteText(text);
}

struct Located {
  std::string file;
  int line = 0;
  std::string_view rest;  // after "file:line:" (and the column)
};

// "file:line: rest" or "file:line:column: rest".
bool Locate(std::string_view text, Located& out) {
  // Tries each colon as the end of the file name. In "C:\src\main.c:12:5: error: x", no digit
  // follows the drive letter's colon, so it is passed over. After "main.c" come 12 and ':', then
  // the optional column 5 and ':', and rest is "error: x".
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    // A colon in the first place would leave no file name.
    if (colon == 0) continue;
    std::size_t at = colon + 1;
    const int line = ReadNumber(text, at);
    if (line < 0 || at >= text.size() || text[at] != ':') continue;
    ++at;
    std::size_t column = at;
    // The column is optional: without a number and a colon here, at stays just past the line
    // number's colon.
    if (ReadNumber(text, column) >= 0 && column < text.size() && text[column] == ':') at = column + 1;
    out.file = std::string(text.substr(0, colon));
    out.line = line;
    out.rest = Trim(text.substr(at));
    return true;
  }
  return false;
}

bool ErrorWord(std::string_view rest) {
  return StartsWith(rest, "error") || StartsWith(rest, "fatal error") || StartsWith(rest, "syntax error") ||
         StartsWith(rest, "Error");
}

// Only the start of rest counts, and "note" counts as a warning.
bool WarningWord(std::string_view rest) {
  return StartsWith(rest, "warning") || StartsWith(rest, "Warning") || StartsWith(rest, "note");
}

class Reader {
 public:
  // Both arguments are held as a reference and a view, so they must outlive the Reader.
  Reader(const std::vector<int>& originalLine, std::string_view sourceName)
      : originalLine_(originalLine), sourceName_(sourceName) {}

  void Read(std::string_view output);
  std::vector<BuildMessage> Take();

 private:
  int Map(int line) const;
  bool Learners(std::string_view file) const;
  void Start(int line, bool error, std::string_view text);
  void Continue(std::string_view text);

  // originalLine_[n-1] is the learner's line for line n of the file the tools saw; empty means the
  // numbers are the same.
  const std::vector<int>& originalLine_;
  std::string_view sourceName_;
  std::vector<BuildMessage> messages_;
  // Owned copies, because Located::rest and each line are views into the output. They are kept
  // apart from messages_ so that explanations match the words before conversion.
  std::vector<std::string> texts_;  // the messages' words, before GBK
  // Set after an assembler header about the learner's file: the first continuation line then
  // replaces the header instead of being appended to it.
  bool replaceOnContinue_ = false;
  // Once a fatal error is seen, this stays set for the rest of the output.
  bool fatal_ = false;
};

int Reader::Map(int line) const {
  if (line <= 0) return 0;
  if (originalLine_.empty()) return line;
  const auto size = static_cast<int>(originalLine_.size());
  if (line <= size) return originalLine_[static_cast<std::size_t>(line - 1)];
  return originalLine_.back() + (line - size);  // past the end: where the file ended
}

// "-" and empty names never count. Any other file counts when no source name was given; otherwise
// only base names are compared, so the tool's path to the file does not matter.
bool Reader::Learners(std::string_view file) const {
  if (file == "-" || file.empty()) return false;
  return sourceName_.empty() || BaseName(file) == BaseName(sourceName_);
}

// Clears the replace flag, so only an assembler header's own Start leaves it set.
void Reader::Start(int line, bool error, std::string_view text) {
  messages_.push_back({line, error, {}, {}});
  texts_.emplace_back(text);
  replaceOnContinue_ = false;
}

// Read calls this only once at least one message exists.
void Reader::Continue(std::string_view text) {
  if (replaceOnContinue_) {
    texts_.back() = std::string(text);
    replaceOnContinue_ = false;
  } else {
    texts_.back() += '\n';
    texts_.back() += text;
  }
}

void Reader::Read(std::string_view output) {
  std::size_t at = 0;
  while (at < output.size()) {
    // A last line without a newline runs to the end of the output.
    std::size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view raw = output.substr(at, end - at);
    at = end + 1;
    const std::string_view text = Trim(raw);
    if (text.empty() || text == "compilation terminated." || StartsWith(text, "In file included from")) continue;
    // A line that goes on with the message before it: indented (sdld's
    // tables, the assembler's warning), or sdcc's types.
    const bool indented = raw.front() == ' ' || raw.front() == '\t';
    // raw.front() can be read because the trimmed text was not empty. A continuation line that
    // arrives before any message falls through and is parsed on its own.
    if (!messages_.empty() && (indented || StartsWith(text, "from type") || StartsWith(text, "to type"))) {
      Continue(text);
      continue;
    }
    // Linker lines carry no source line. Only "?ASlink-Error" makes an error here, though an
    // explanation may change that in Take.
    if (StartsWith(text, "?ASlink-")) {
      const bool error = StartsWith(text, "?ASlink-Error");
      Start(0, error, text);
      continue;
    }
    if (StartsWith(text, "?ASxxxx-")) {
      // "?ASxxxx-Warning in line 6 of main.asm", the words on the next line.
      const std::size_t in = text.find(" in line ");
      std::size_t number = in == std::string_view::npos ? text.size() : in + 9;
      const int line = ReadNumber(text, number);
      const std::size_t of = text.find(" of ", number);
      const std::string_view file = of == std::string_view::npos ? std::string_view() : Trim(text.substr(of + 4));
      const bool learners = line > 0 && Learners(file);
      Start(learners ? Map(line) : 0, StartsWith(text, "?ASxxxx-Error"), text);
      // Only for the learner's file: the next line's words replace the header, since the mapped
      // line already says where. Headers about other files stay and have their words appended.
      replaceOnContinue_ = learners;
      continue;
    }
    Located located;
    if (Locate(text, located) && (ErrorWord(located.rest) || WarningWord(located.rest))) {
      const bool error = ErrorWord(located.rest);
      // fatal_ is never cleared, so every later line holding "ISO C forbids an empty source file"
      // is dropped.
      if (StartsWith(located.rest, "fatal error")) fatal_ = true;
      if (fatal_ && located.rest.find("ISO C forbids an empty source file") != std::string_view::npos) {
        continue;  // only what the fatal error left of the file
      }
      if (located.line > 0 && Learners(located.file)) {
        Start(Map(located.line), error, located.rest);
      } else {
        Start(0, error, text);
      }
      continue;
    }
    // Anything else the tools say (sdld's "memory overlap …") stands alone.
    Start(0, text.find("rror") != std::string_view::npos, text);
  }
}

std::vector<BuildMessage> Reader::Take() {
  // Example: a line such as "?ASlink-Warning-Undefined Global '_putchar'" starts as a non-error.
  // It matches the '_putchar' entry, whose error is 1, so it becomes an error with that
  // explanation.
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    BuildMessage& message = messages_[i];
    const std::string& words = texts_[i];
    if (const Explanation* explanation = Explain(words)) {
      message.explanation = explanation->text;
      if (explanation->error >= 0) message.error = explanation->error == 1;
    }
    message.text = ToGbk(words);
  }
  // Moves the messages out and leaves messages_ moved-from, so Read must come before Take.
  return std::move(messages_);
}

}  // namespace

// Builds a fresh Reader for each call, so nothing carries over from one build's output to the
// next.
std::vector<BuildMessage> ParseBuildMessages(std::string_view output, const std::vector<int>& originalLine,
                                             std::string_view sourceName) {
  Reader reader(originalLine, sourceName);
  reader.Read(output);
  return reader.Take();
}

}  // namespace board51
