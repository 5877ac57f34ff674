// What SDCC's tools print, read back for the learner: on the learner's line,
// in the tool's words, with an explanation of the usual mistake. The outputs
// below are what Debian's SDCC 4.2.0 printed for the faulty programs beside
// them. Built natively with BOARD51_SDCC, the file holds instead faulty
// programs run through the real tools, so that the table's words are held
// to what the tools print today.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board51/build_messages.h"
#include "radixcore/gbk.h"

#ifndef BOARD51_SDCC
#include <random>
#endif

#ifdef BOARD51_SDCC
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "board51/dialect.h"
#include "tests/mcs51/scratch_folder.h"
#endif

namespace board51 {
namespace {

// Renders every parsed message as "line error:|warning: text | explanation", one per line, with
// text and explanation converted from GBK to UTF-8. It is streamed after a count assertion so that
// a mismatch shows everything the parser produced, not just the count.
std::string Shown(const std::vector<BuildMessage>& messages) {
  std::string out;
  for (const BuildMessage& m : messages) {
    out += std::to_string(m.line) + (m.error ? " error: " : " warning: ") + Utf8FromGbk(m.text) + " | " +
           Utf8FromGbk(m.explanation) + "\n";
  }
  return out;
}

#ifndef BOARD51_SDCC

// One message the tools printed, and how it reads.
struct MessageCase {
  // Used both by PrintTo and by each suite's name generator, so it must be a valid gtest name
  // (letters, digits, underscores) and unique within its instantiation.
  const char* name;
  std::string output;    // what the tool printed
  int line;              // the learner's line
  // The cases expect linker lines printed as "?ASlink-Warning-..." to be classed as errors, so
  // this is not read off the tool's own word.
  bool error;
  // Compared after GBK-to-UTF-8 conversion. In the table the "file:line:" prefix is gone,
  // continuation lines lose their indentation, and a trailing space and newline are dropped:
  // TooManyArguments' "parameters \n" is kept as "parameters".
  std::string text;      // the tool's words as kept
  // Searched for as a substring of the explanation, so the table pins only a telling word, not the
  // whole wording.
  std::string explains;  // words the explanation holds; "" for none
};

// gtest finds this overload by argument-dependent lookup, so a failing case prints its name rather
// than a dump of the struct's bytes.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

// The fixture is empty; the three instantiations below reuse its one test under the prefixes Sdcc,
// Linker and Assembler.
class BuildMessageReads : public testing::TestWithParam<MessageCase> {};

TEST_P(BuildMessageReads, OneMessage) {
  const MessageCase& c = GetParam();
  // An empty line map: the expected lines are exactly the numbers the tool printed.
  const std::vector<BuildMessage> messages = ParseBuildMessages(c.output, {});
  // Asserting stops the test before front() could be called on an empty vector.
  ASSERT_EQ(messages.size(), 1u) << Shown(messages);
  const BuildMessage& m = messages.front();
  EXPECT_EQ(m.line, c.line);
  EXPECT_EQ(m.error, c.error);
  EXPECT_EQ(Utf8FromGbk(m.text), c.text);
  if (c.explains.empty()) {
    // Checked without conversion: when nothing in the table explains the message, the explanation
    // must hold no bytes at all.
    EXPECT_EQ(m.explanation, "");
  } else {
    // The converted explanation is streamed on failure so the missing word can be seen against
    // what was said.
    EXPECT_NE(Utf8FromGbk(m.explanation).find(c.explains), std::string::npos) << Utf8FromGbk(m.explanation);
  }
}

// Compiler output. MissingHeader prints three lines, yet exactly one message is expected: the
// "1:19" column is dropped, and neither "compilation terminated." nor the empty-file warning that
// follows is reported. TypesOnThreeLines folds the "from type" and "to type" lines into the first,
// joined by "\n". UnknownWarning carries no explanation.
INSTANTIATE_TEST_SUITE_P(Sdcc, BuildMessageReads, testing::Values(
    // P1 = 0 with no semicolon, the next line "    while (1);"
    MessageCase{"MissingSemicolon", "main.c:5: syntax error: token -> 'while' ; column 9\n", 5, true,
                "syntax error: token -> 'while' ; column 9", "分号"},
    MessageCase{"MissingBrace", "main.c:6: syntax error: token -> '' ; column 0\n", 6, true,
                "syntax error: token -> '' ; column 0", "“}”"},
    MessageCase{"UndeclaredName", "main.c:4: error 20: Undefined identifier 'count'\n", 4, true,
                "error 20: Undefined identifier 'count'", "没有定义"},
    MessageCase{"MissingHeader",
                "main.c:1:19: fatal error: reg99.h: No such file or directory\ncompilation terminated.\n"
                "main.c:1: warning 190: ISO C forbids an empty source file\n",
                1, true, "fatal error: reg99.h: No such file or directory", "#include"},
    MessageCase{"ImplicitDeclaration", "main.c:3: warning 112: function 'delay' implicit declaration\n", 3, false,
                "warning 112: function 'delay' implicit declaration", "函数原型"},
    MessageCase{"TooFewArguments", "main.c:2: error 102: too few parameters\n", 2, true,
                "error 102: too few parameters", "少"},
    MessageCase{"TooManyArguments", "main.c:2: error 101: too many parameters \n", 2, true,
                "error 101: too many parameters", "多"},
    MessageCase{"TypesOnThreeLines",
                "main.c:2: error 78: incompatible types\nfrom type 'const-unsigned-char [2] code'\n"
                "  to type 'unsigned-char fixed'\n",
                2, true,
                "error 78: incompatible types\nfrom type 'const-unsigned-char [2] code'\nto type 'unsigned-char fixed'",
                "类型不匹配"},
    MessageCase{"FunctionTwice", "main.c:3: error 65: function 'f' already has body\n", 3, true,
                "error 65: function 'f' already has body", "两遍"},
    MessageCase{"ReturnFromVoid", "main.c:1: error 58: void function returning value\n", 1, true,
                "error 58: void function returning value", "void"},
    MessageCase{"ConstantTooBig", "main.c:1: warning 158: overflow in implicit constant conversion\n", 1, false,
                "warning 158: overflow in implicit constant conversion", "0～255"},
    MessageCase{"LoopNeverEnds", "main.c:1: warning 94: comparison is always true due to limited range of data type\n",
                1, false, "warning 94: comparison is always true due to limited range of data type", "256"},
    MessageCase{"UnusedArgument", "main.c:1: warning 85: in function f unreferenced function argument : 'a'\n", 1,
                false, "warning 85: in function f unreferenced function argument : 'a'", "可以不管"},
    MessageCase{"UnknownWarning", "main.c:9: warning 283: function declarator with no prototype\n", 9, false,
                "warning 283: function declarator with no prototype", ""},
    MessageCase{"CommentLeftOpen", "main.c:2:1: error: unterminated comment\n", 2, true,
                "error: unterminated comment", "*/"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Linker, BuildMessageReads, testing::Values(
    MessageCase{"FunctionWithoutBody", "\n?ASlink-Warning-Undefined Global '_delay' referenced by module 'main'\n", 0,
                true, "?ASlink-Warning-Undefined Global '_delay' referenced by module 'main'", "函数体"},
    MessageCase{"PrintfWithoutPutchar", "\n?ASlink-Warning-Undefined Global '_putchar' referenced by module 'vprintf'\n",
                0, true, "?ASlink-Warning-Undefined Global '_putchar' referenced by module 'vprintf'", "putchar"},
    MessageCase{"LabelNowhere", "\n?ASlink-Warning-Undefined Global 'nowhere' referenced by module ''\n", 0, true,
                "?ASlink-Warning-Undefined Global 'nowhere' referenced by module ''", "标号"},
    MessageCase{"RamFull", "?ASlink-Error-Could not get 200 consecutive bytes in internal RAM for area DSEG.\n", 0,
                true, "?ASlink-Error-Could not get 200 consecutive bytes in internal RAM for area DSEG.", "xdata"},
    MessageCase{"CodeTooBig", "\n?ASlink-Error-Insufficient ROM/EPROM/FLASH memory.\n", 0, true,
                "?ASlink-Error-Insufficient ROM/EPROM/FLASH memory.", "程序太大"},
    MessageCase{"JumpTooFar",
                "\n?ASlink-Warning-Byte PCR relocation error\n"
                "         file              module            area              offset\n"
                "  Refby  main.rel                              CSEG0                  000000\n"
                "  Defin  main.rel                              CSEG1                  000200\n",
                0, true,
                "?ASlink-Warning-Byte PCR relocation error\nfile              module            area              offset\n"
                "Refby  main.rel                              CSEG0                  000000\n"
                "Defin  main.rel                              CSEG1                  000200",
                "LJMP"},
    MessageCase{"AjmpPastItsPage",
                "?ASlink-Warning-2K Page relocation error\n         file              module            area     "
                "         offset\n",
                0, true, "?ASlink-Warning-2K Page relocation error\nfile              module            area      "
                "        offset", "2 KB"},
    MessageCase{"Overlap", "memory overlap near 0x0 for CSEG0\n", 0, true, "memory overlap near 0x0 for CSEG0",
                "ORG"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Assembler, BuildMessageReads, testing::Values(
    MessageCase{"UnknownMnemonic", "main.asm:7: Error: <o> .org in REL area or directive / mnemonic error\n", 7, true,
                "Error: <o> .org in REL area or directive / mnemonic error", "不认识"},
    MessageCase{"WrongOperands", "main.asm:8: Error: <a> machine specific addressing or addressing mode error\n", 8,
                true, "Error: <a> machine specific addressing or addressing mode error", "MOV R0,R1"},
    MessageCase{"UndefinedSymbol", "main.asm:6: Error: <u> undefined symbol encountered during assembly\n", 6, true,
                "Error: <u> undefined symbol encountered during assembly", "拼写"},
    MessageCase{"BadExpression", "main.asm:16: Error: <q> missing or improper operators, terminators, or delimiters\n",
                16, true, "Error: <q> missing or improper operators, terminators, or delimiters", "逗号"},
    MessageCase{"DirectAddressPastFF", "main.asm:11: Error: <d> direct page addressing error\n", 11, true,
                "Error: <d> direct page addressing error", "FFH"},
    MessageCase{"LargeConstant",
                "?ASxxxx-Warning in line 6 of main.asm\n               large constant 0x12345 truncated to 16 bits\n", 6,
                false, "large constant 0x12345 truncated to 16 bits", "太大"}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(BuildMessages, EveryMessageInOrder) {
  // A duplicate-symbol error followed by the note that points at the earlier definition, then a
  // warning, printed with descending line numbers.
  const std::vector<BuildMessage> messages =
      ParseBuildMessages("main.c:3: error 0: Duplicate symbol 'a', symbol IGNORED\n"
                         "main.c:2: error 177: previously defined here\n"
                         "main.c:1: warning 126: unreachable code\n",
                         {});
  // Messages stay in the tool's order, not sorted by line, and the "previously defined here" note
  // becomes a message of its own with its own explanation.
  ASSERT_EQ(messages.size(), 3u) << Shown(messages);
  EXPECT_EQ(messages[0].line, 3);
  EXPECT_NE(Utf8FromGbk(messages[0].explanation).find("两次"), std::string::npos);
  EXPECT_EQ(messages[1].line, 2);
  EXPECT_NE(Utf8FromGbk(messages[1].explanation).find("前一次"), std::string::npos);
  EXPECT_FALSE(messages[2].error);
}

// The tools read the translated text; the messages name the learner's lines.
TEST(BuildMessageLines, MappedBackToTheLearnersFile) {
  // The assembler's area took a line of its own before the learner's first.
  const std::vector<int> lines = {1, 1, 2, 3, 4};
  const std::vector<BuildMessage> messages =
      ParseBuildMessages("main.asm:4: Error: <o> .org in REL area or directive / mnemonic error\n"
                         "main.asm:7: Error: <q> missing or improper operators, terminators, or delimiters\n",
                         lines, "main.asm");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].line, 3);
  EXPECT_EQ(messages[1].line, 6) << "past the last line: as far past the learner's last";
}

TEST(BuildMessageLines, AnotherFilesLineIsNotTheLearners) {
  // Inline assembly in a C file fails in the assembly SDCC made of it.
  const std::vector<BuildMessage> messages = ParseBuildMessages(
      "main.asm:130: Error: <o> .org in REL area or directive / mnemonic error\n"
      "/usr/share/sdcc/include/mcs51/8052.h:12: warning 85: x\n"
      "-:0: error 20: Undefined identifier 'i'\n"
      "dir/main.c:4: error 20: Undefined identifier 'i'\n",
      {}, "main.c");
  ASSERT_EQ(messages.size(), 4u) << Shown(messages);
  EXPECT_EQ(messages[0].line, 0);
  // A message from another file keeps its "file:line:" prefix in the text, since its line number
  // is no use to the learner.
  EXPECT_EQ(Utf8FromGbk(messages[0].text), "main.asm:130: Error: <o> .org in REL area or directive / mnemonic error");
  EXPECT_EQ(messages[1].line, 0);
  EXPECT_EQ(messages[2].line, 0);
  EXPECT_EQ(messages[3].line, 4);
}

TEST(BuildMessageText, WindowsLineEndsAndTheLearnersGbk) {
  // The learner's identifier as GBK bytes, the way the tool echoes it from the GBK source file.
  const std::string name = GbkFromUtf8("灯");
  // A CRLF line end: the "\r" must not be left at the end of the text.
  const std::vector<BuildMessage> messages =
      ParseBuildMessages("main.c:2: syntax error: token -> '" + name + "' ; column 5\r\n", {});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(Utf8FromGbk(messages[0].text), "syntax error: token -> '灯' ; column 5");
  // The same message with the name in UTF-8 yields the same stored bytes, so the parser accepts
  // either encoding and stores GBK.
  const std::vector<BuildMessage> utf8 = ParseBuildMessages("main.c:2: syntax error: token -> '灯' ; column 5\n", {});
  ASSERT_EQ(utf8.size(), 1u);
  EXPECT_EQ(utf8[0].text, messages[0].text);
}

TEST(BuildMessageRobustness, AnyBytesRead) {
  // A fixed seed makes all 2000 rounds the same on every run, so a failure can be repeated.
  std::mt19937 random(8051);
  // Fragments of real prefixes, digits and colons mixed with CR, tab, quotes and bytes above 0x7F,
  // so that broken prefixes and broken multibyte text both occur.
  const std::string alphabet = "main.c:0123456789 error warning?ASlink-Warning-\n\r\t'\"from type\xB5\xC6\xFF";
  for (int round = 0; round < 2000; ++round) {
    std::string output;
    const std::size_t length = random() % 120;
    for (std::size_t k = 0; k < length; ++k) output += alphabet[random() % alphabet.size()];
    // The short map {1, 1, 2} leaves most printed line numbers past its end. The one property
    // checked is that no mapped line goes negative; a crash or hang would fail the test too.
    for (const BuildMessage& m : ParseBuildMessages(output, {1, 1, 2})) {
      ASSERT_GE(m.line, 0) << output;
    }
  }
}

#else  // BOARD51_SDCC

// status is std::system's raw return value; output holds stdout and stderr together, as they were
// interleaved.
struct ToolRun {
  int status;
  std::string output;
};

// Runs the command from inside the scratch folder with both streams redirected into one log file
// there, then reads that file back. Each call overwrites the same log, so its contents are read
// before this function returns.
ToolRun RunTool(const mcs51test::ScratchFolder& folder, const std::string& command) {
  const std::string log = folder.File("tool-output.txt");
  const std::string line = "cd '" + folder.path().string() + "' && " + command + " > '" + log + "' 2>&1";
  const int status = std::system(line.c_str());
  // Binary mode keeps CR bytes and GBK bytes exactly as the tools wrote them, as the parser
  // expects.
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return {status, text.str()};
}

// A faulty program as the learner wrote it, built as the editor builds it;
// the first message must name the learner's line and explain.
struct FaultCase {
  const char* name;
  SourceLanguage language;
  std::string source;
  // The expected line after mapping back through the translation; 0 where the first message comes
  // from the linker.
  int line;
  std::string explains;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class BuildMessageRealTools : public testing::TestWithParam<FaultCase> {};

TEST_P(BuildMessageRealTools, SayWhereAndWhy) {
  const FaultCase& c = GetParam();
  const mcs51test::ScratchFolder folder;
  // The translation may add lines, and originalLine maps them back. The assertion keeps a
  // translation problem from being mistaken for a tool message.
  const Translated t = TranslateForSdcc(c.language, GbkFromUtf8(c.source));
  ASSERT_TRUE(t.problems.empty());
  const bool assembly = c.language == SourceLanguage::Assembly;
  const std::string name = assembly ? "main.asm" : "main.c";
  // Written in binary so the GBK bytes reach the tools unchanged. The temporary stream is flushed
  // and closed at the end of this statement, before any tool runs.
  std::ofstream(folder.File(name), std::ios::binary) << t.text;
  std::string output;
  if (assembly) {
    const ToolRun sdas = RunTool(folder, std::string("'") + BOARD51_SDAS8051 + "' -plosgffwy main.rel main.asm");
    output = sdas.output;
    // The linker runs only after the assembler succeeded, and its output is appended so that both
    // tools' messages are parsed together.
    if (sdas.status == 0) {
      output += RunTool(folder, std::string("'") + BOARD51_SDLD + "' -n -m -u -w -x -i -y -I 128 main.ihx main.rel").output;
    }
  } else {
    // With an internal RAM of 128 bytes, RamFull's 200-byte array cannot fit.
    output = RunTool(folder, std::string("'") + BOARD51_SDCC + "' -mmcs51 --debug --iram-size 128 -o main.ihx main.c").output;
  }
  // Passing the file name maps only that file's lines to the learner's.
  const std::vector<BuildMessage> messages = ParseBuildMessages(output, t.originalLine, name);
  ASSERT_FALSE(messages.empty()) << output;
  // Only the first message is checked; later ones are often consequences of it.
  const BuildMessage& m = messages.front();
  EXPECT_EQ(m.line, c.line) << output;
  EXPECT_TRUE(m.error) << output;
  EXPECT_NE(Utf8FromGbk(m.explanation).find(c.explains), std::string::npos) << output << Shown(messages);
}

INSTANTIATE_TEST_SUITE_P(Faults, BuildMessageRealTools, testing::Values(
    FaultCase{"MissingSemicolon", SourceLanguage::C,
              "#include <reg52.h>\nvoid main(void)\n{\n    P1 = 0\n    while (1);\n}\n", 5, "分号"},
    FaultCase{"MissingBrace", SourceLanguage::C,
              "#include <reg52.h>\nvoid main(void)\n{\n    if (P1) {\n        P1 = 0;\n}\n", 7, "“}”"},
    FaultCase{"UndeclaredName", SourceLanguage::C,
              "#include <reg52.h>\nsbit LED = P1^0;\nvoid main(void)\n{\n    led = 0;\n}\n", 5, "没有定义"},
    FaultCase{"MissingHeader", SourceLanguage::C, "#include <reg99.h>\nvoid main(void) { }\n", 1, "#include"},
    FaultCase{"FunctionWithoutBody", SourceLanguage::C,
              "void delay(unsigned int n);\nvoid main(void) { delay(10); }\n", 0, "函数体"},
    FaultCase{"RamFull", SourceLanguage::C,
              "unsigned char buffer[200];\nvoid main(void) { buffer[0] = 1; }\n", 0, "xdata"},
    FaultCase{"TooFewArguments", SourceLanguage::C,
              "void delay(unsigned int n) { while (n--); }\nvoid main(void)\n{\n    delay();\n}\n", 4, "少"},
    FaultCase{"UnknownMnemonicAfterTheAddedLine", SourceLanguage::Assembly,
              "        ORG  0\n        MOVV A,#1\n        END\n", 2, "不认识"},
    FaultCase{"WrongOperands", SourceLanguage::Assembly, "; x\n        MOV  R0,R1\n", 2, "MOV R0,R1"},
    FaultCase{"JumpTooFar", SourceLanguage::Assembly,
              "        ORG  0\n        SJMP FAR\n        ORG  200H\nFAR:    NOP\n        END\n", 0, "LJMP"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

#endif  // BOARD51_SDCC

}  // namespace
}  // namespace board51
