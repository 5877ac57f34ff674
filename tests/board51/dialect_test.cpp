// The textbooks' C51 and A51 dialects made readable to SDCC: each construct
// as the books print it, the constructs that cannot be taken, files already
// in SDCC's own forms left byte for byte, and the lines kept where they were.
// Built natively with BOARD51_SDCC (Debian's sdcc, its path), the file holds
// instead the programs built as printed by the real tools and run on the
// board's processor.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board51/dialect.h"
#include "radixcore/gbk.h"

#ifndef BOARD51_SDCC
#include <random>

#include "board51/examples.h"
#endif

#ifdef BOARD51_SDCC
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "mcs51/cpu.h"
#include "mcs51/hex.h"
#include "mcs51/serial_terminal.h"
#include "tests/mcs51/scratch_folder.h"
#endif

namespace board51 {
namespace {

// Joins every problem's message, converted from GBK to UTF-8, one per line, so a failing
// expectation prints readable text; with no problems it gives an empty string.
std::string ProblemsOf(const Translated& t) {
  std::string out;
  for (const DialectProblem& p : t.problems) out += Utf8FromGbk(p.message) + "\n";
  return out;
}

#ifndef BOARD51_SDCC

// Line n (from 1) of a text, without its line end.
std::string LineOf(const std::string& text, int n) {
  // Skips n-1 line ends from the start. If the text runs out first, it returns a marker naming n
  // rather than failing, so the comparison fails with a readable value.
  std::size_t at = 0;
  for (int k = 1; k < n; ++k) {
    at = text.find('\n', at);
    if (at == std::string::npos) return "<no line " + std::to_string(n) + ">";
    ++at;
  }
  // When no line end follows, find gives npos and the length becomes huge; substr clamps it to the
  // end, so a last line without a terminator comes back whole. For "a\nb\r\n" and n = 2, the start
  // is 2 and the line end is at 4, giving "b\r".
  std::string line = text.substr(at, text.find('\n', at) - at);
  // Drops the CR of a CRLF line so that CRLF sources compare against plain expectations; "b\r"
  // becomes "b".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Counts line ends, plus one when the last line has none, so the result matches one entry of a
// line map per written line. "a\nb" gives 2 and "a\n" gives 1. Empty text has no lines, which
// matters for the robustness test's empty source.
int CountLines(const std::string& text) {
  if (text.empty()) return 0;
  int lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return text.back() == '\n' ? lines : lines + 1;
}

// One construct as printed: the line it is on, and that line as SDCC gets it.
struct LineCase {
  // Used both as the generated test name and by PrintTo, so it must be unique within an
  // instantiation and made only of letters and digits.
  const char* name;
  SourceLanguage language;
  std::string source;
  // One-based line of the translated text to check, not of the source; the two differ only where a
  // translation adds a line.
  int line;
  // The whole expected line without its line end, compared after LineOf has stripped any CR.
  std::string expect;
};

// Googletest finds this overload by argument-dependent lookup; printing only the name keeps
// failure output short instead of dumping the source bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class DialectTranslates : public testing::TestWithParam<LineCase> {};

// Each case checks a single translated line and that no problem was reported; the whole
// translation is streamed on failure so the neighbouring lines can be seen.
TEST_P(DialectTranslates, AsSdccReadsIt) {
  const LineCase& c = GetParam();
  const Translated t = TranslateForSdcc(c.language, c.source);
  EXPECT_EQ(LineOf(t.text, c.line), c.expect) << t.text;
  EXPECT_TRUE(t.problems.empty()) << ProblemsOf(t);
}

// Short aliases keep each case of the tables on one line.
constexpr SourceLanguage C = SourceLanguage::C;
constexpr SourceLanguage A = SourceLanguage::Assembly;

INSTANTIATE_TEST_SUITE_P(C51, DialectTranslates, testing::Values(
    LineCase{"SbitOnAPortTheHeaderDeclares", C, "#include <reg52.h>\nsbit LED = P1^0;\n", 2, "__sbit __at(0x90) LED;"},
    LineCase{"SbitKeepsItsComment", C, "#include <REG51.H>\nsbit BEEP = P2 ^ 7;   /* 蜂鸣器 */\n", 2,
             "__sbit __at(0xA7) BEEP;   /* 蜂鸣器 */"},
    LineCase{"SbitAtABitAddress", C, "sbit K1 = 0xB2;\n", 1, "__sbit __at(0xB2) K1;"},
    LineCase{"SbitOnTheProgramsOwnSfr", C, "sfr P4 = 0xC0;\nsbit P4_0 = P4^0;\n", 2, "__sbit __at(0xC0) P4_0;"},
    LineCase{"SbitOnAPortByAnotherName", C, "#include <reg51.h>\n#define LEDPORT P2\nsbit LED = LEDPORT^1;\n", 3,
             "__sbit __at(0xA1) LED;"},
    LineCase{"SbitOnSdccsHeader", C, "#include <8052.h>\nsbit LED = P1^3;\n", 2, "__sbit __at(0x93) LED;"},
    LineCase{"Sfr", C, "sfr P1 = 0x90;\n", 1, "__sfr __at(0x90) P1;"},
    LineCase{"Sfr16LowByteAtTheAddress", C, "sfr16 T2 = 0xCC;\n", 1, "__sfr16 __at(0xCDCC) T2;"},
    LineCase{"BitVariable", C, "static bit flag = 0;\n", 1, "static __bit flag = 0;"},
    LineCase{"BitFunction", C, "bit ready(void) { return 1; }\n", 1, "__bit ready(void) { return 1; }"},
    LineCase{"InterruptUsing", C, "void t0(void) interrupt 1 using 2\n{\n}\n", 1,
             "void t0(void) __interrupt(1) __using(2)"},
    LineCase{"InterruptPrototype", C, "void t1(void) interrupt 3;\n", 1, "void t1(void) __interrupt(3);"},
    LineCase{"Reentrant", C, "int f(int n) reentrant;\n", 1, "int f(int n) __reentrant;"},
    LineCase{"SmallModelIsEveryFunctions", C, "void f(void) small { }\n", 1, "void f(void) { }"},
    LineCase{"CodeTableAfterAMacroType", C, "#define uchar unsigned char\nuchar code table[] = {1, 2};\n", 2,
             "uchar __code table[] = {1, 2};"},
    LineCase{"QualifierBeforeTheType", C, "code unsigned char t[2];\n", 1, "__code unsigned char t[2];"},
    LineCase{"PointerIntoCode", C, "unsigned char code *p;\n", 1, "unsigned char __code *p;"},
    LineCase{"EveryMemorySpace", C, "unsigned char data a; unsigned char idata b; char xdata c; char pdata d;\n", 1,
             "unsigned char __data a; unsigned char __idata b; char __xdata c; char __pdata d;"},
    LineCase{"BdataIsPlainData", C, "unsigned char bdata flags;\n", 1, "unsigned char __data flags;"},
    LineCase{"AtMovesBeforeTheName", C, "unsigned char xdata buf[16] _at_ 0x1000;\n", 1,
             "unsigned char __xdata __at(0x1000) buf[16];"},
    LineCase{"NopInPlace", C, "#include <intrins.h>\nvoid f(void) { _nop_(); }\n", 2,
             "void f(void) { __asm__(\"nop\"); }"},
    LineCase{"NothingForUnusedIntrinsics", C, "#include <intrins.h>\nvoid f(void) { _nop_(); }\n", 1, ""},
    LineCase{"TestbitInPlace", C, "#include <intrins.h>\nbit f;\nvoid g(void) { if (_testbit_(f)) g(); }\n", 3,
             "void g(void) { if (((f) ? ((f) = 0, 1) : 0)) g(); }"},
    LineCase{"AbsaccMacros", C, "#include <absacc.h>\nvoid f(void) { XBYTE[0x8000] = 1; }\n", 2,
             "void f(void) { ((unsigned char volatile __xdata *) 0)[0x8000] = 1; }"},
    LineCase{"CompilerControlsGo", C, "#pragma SMALL\n#pragma OT(8)\nint x;\n", 2, ""},
    LineCase{"SdccHeaderInAnyCase", C, "#include <AT89X52.H>\n", 1, "#include <at89x52.h>"},
    LineCase{"TextbookAt89HeaderIsSdccs", C, "#include \"REGX52.H\"\n", 1, "#include \"at89x52.h\""},
    LineCase{"PragmaAsmOpens", C, "void f(void) {\n#pragma asm\n  MOV A,#0FFH\n  SJMP $\n#pragma endasm\n}\n", 2,
             "__asm"},
    LineCase{"PragmaAsmBodyInSdasWords", C, "void f(void) {\n#pragma asm\n  MOV A,#0FFH\n  SJMP $\n#pragma endasm\n}\n",
             3, "  MOV A,#0x0FF"},
    LineCase{"PragmaAsmCloses", C, "void f(void) {\n#pragma asm\n  MOV A,#0FFH\n  SJMP $\n#pragma endasm\n}\n", 5,
             "__endasm;"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Most sources begin with a comment line, "; x", so that the area directive goes onto that line
// and the checked line keeps its number. Bit addresses of RAM count from 20H: 21H.3 gives
// (0x21-0x20)*8+3 = 0x0B. USING 2 makes AR3 bank 2's R3, 0x10+3 = 0x13, and BUF's 8 bytes from 30H
// put VAR at 0x38.
INSTANTIATE_TEST_SUITE_P(A51, DialectTranslates, testing::Values(
    LineCase{"Org", A, "; x\n        ORG   0030H\n", 2, "        .org   0x0030"},
    LineCase{"Equ", A, "; x\nCOUNT   EQU   30H\n", 2, "COUNT   =   0x30"},
    LineCase{"Data", A, "; x\nTEMP DATA 31H\n", 2, "TEMP = 0x31"},
    LineCase{"BitOfAPort", A, "; x\nLED BIT P1.0\n", 2, "LED = 0x90"},
    LineCase{"BitOfRam", A, "; x\nFLAG BIT 21H.3\n", 2, "FLAG = 0x0B"},
    LineCase{"BitOfANamedByte", A, "; x\nFLAGS DATA 20H\nF3 BIT FLAGS.3\n", 3, "F3 = 0x03"},
    LineCase{"BitInAnInstruction", A, "; x\n SETB 20H.1\n", 2, " SETB 0x01"},
    LineCase{"SdasKnowsPortBits", A, "; x\n SETB P1.0\n CPL ACC.7\n", 3, " CPL ACC.7"},
    LineCase{"Numbers", A, "; x\n MOV A,#0FFH\n MOV R0,#10110B\n MOV B,#17Q\n MOV R1,#99D\n", 2, " MOV A,#0x0FF"},
    LineCase{"BinaryNumber", A, "; x\n MOV R0,#10110B\n", 2, " MOV R0,#0b10110"},
    LineCase{"OctalNumber", A, "; x\n MOV B,#17Q\n", 2, " MOV B,#0o17"},
    LineCase{"DecimalWithSuffix", A, "; x\n MOV R1,#99D\n", 2, " MOV R1,#99"},
    LineCase{"CurrentAddress", A, "; x\nD1: DJNZ R7,$\n", 2, "D1: DJNZ R7,."},
    LineCase{"HighAndLow", A, "; x\n MOV TH0,#HIGH(65536-50000)\n MOV TL0,#LOW (65536-50000)\n", 3,
             " MOV TL0,#<(65536-50000)"},
    LineCase{"NamedOperators", A, "; x\n MOV A,#(7 AND 3) OR (8 SHL 1)\n", 2, " MOV A,#(7 & 3) | (8 << 1)"},
    LineCase{"DbStringByteByByte", A, "; x\nTAB: DB \"Hi!\",0DH,0\n", 2, "TAB: .db 'H','i',0x21,0x0D,0"},
    LineCase{"DbQuotedInSingleQuotes", A, "; x\nTAB: DB 'It''s'\n", 2, "TAB: .db 'I','t',0x27,'s'"},
    LineCase{"DbLabelWithoutColon", A, "; x\nTAB DB 1,2\n", 2, "TAB: .db 1,2"},
    LineCase{"Dw", A, "; x\nW: DW 1234H,W\n", 2, "W: .dw 0x1234,W"},
    LineCase{"DsInCode", A, "; x\nGAP: DS 4\n", 2, "GAP: .ds 4"},
    LineCase{"GenericJumpIsLong", A, "; x\nL: JMP L\n", 2, "L: LJMP L"},
    LineCase{"JumpThroughDptrStays", A, "; x\n JMP @A+DPTR\n", 2, " JMP @A+DPTR"},
    LineCase{"GenericCallIsLong", A, "; x\n call f\nf: ret\n", 2, " lcall f"},
    LineCase{"NamesInTheCaseTheyWereDefined", A, "; x\nLoop: SJMP LOOP\n", 2, "Loop: SJMP Loop"},
    LineCase{"RegisterByAnotherName", A, "; x\nCNT EQU R7\n MOV CNT,#10\n", 3, " MOV R7,#10"},
    LineCase{"RegisterNameGoes", A, "; x\n NOP\nCNT EQU R7\n MOV CNT,#10\n", 3, ""},
    LineCase{"AbsoluteRegisterOfTheBankInUse", A, "; x\n USING 2\n PUSH AR3\n", 3, " PUSH 0x13"},
    LineCase{"PinNamesSdasLacks", A, "; x\n CPL T0\n", 2, " CPL 0xB4"},
    LineCase{"RamPlaceIsItsAddress", A, "; x\n DSEG AT 30H\nBUF: DS 8\nVAR: DS 1\n CSEG AT 100H\n", 4,
             "VAR = 0x38"},
    LineCase{"DataSegmentGoes", A, "; x\n NOP\n DSEG AT 30H\nBUF: DS 8\n", 3, " "},
    LineCase{"CodeSegmentAt", A, "; x\n CSEG AT 100H\n", 2, " .org 0x100"},
    LineCase{"BitSegment", A, "; x\n BSEG AT 0\nF0X: DBIT 1\nF1X: DBIT 1\n", 4, "F1X = 0x01"},
    LineCase{"AssemblerControlsGo", A, "$NOMOD51\n$INCLUDE (REG52.INC)\n MOV A,#1\n", 2, "\t.area CSEG (ABS,CODE)"},
    LineCase{"AreaOnACommentLineKeepsTheComment", A, "; 流水灯\n MOV A,#1\n", 1, "\t.area CSEG (ABS,CODE)\t; 流水灯"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Files in SDCC's and sdas8051's own forms, and C51 words where a program
// uses them as names, go to SDCC exactly as they are.
struct SameCase {
  // Same role as LineCase's name: the test name and the printed parameter.
  const char* name;
  SourceLanguage language;
  std::string source;
};

// Prints only the name, for the same reason as the LineCase overload.
void PrintTo(const SameCase& c, std::ostream* out) { *out << c.name; }

class DialectPassesThrough : public testing::TestWithParam<SameCase> {};

// The whole output must equal the input byte for byte, CRLF line ends included, with no problem
// reported.
TEST_P(DialectPassesThrough, ByteForByte) {
  const SameCase& c = GetParam();
  const Translated t = TranslateForSdcc(c.language, c.source);
  EXPECT_EQ(t.text, c.source);
  EXPECT_TRUE(t.problems.empty()) << ProblemsOf(t);
}

// These cases cover text that must not be rewritten: C51 keywords used as ordinary identifiers,
// C51 words inside strings, comments and macro bodies, and files already written for SDCC or
// sdas8051, one of them with CRLF line ends.
INSTANTIATE_TEST_SUITE_P(Sdcc, DialectPassesThrough, testing::Values(
    SameCase{"SdccForms", C,
             "#include <8052.h>\r\n__sbit __at(0x90) LED;\r\n__sfr __at(0xC0) P4;\r\n__bit flag;\r\n"
             "__code unsigned char t[] = {1};\r\n__xdata __at(0x1000) unsigned char b;\r\n"
             "void isr(void) __interrupt(1) __using(2) { LED = !LED; }\r\n"
             "int f(int n) __reentrant { return n; }\r\n"},
    SameCase{"SdccInlineAssembly", C, "void f(void) {\n  __asm\n  mov a,data\n  sjmp .\n  __endasm;\n}\n"},
    SameCase{"WordsUsedAsNames", C,
             "void send(unsigned char data) { data = data * 2; }\n"
             "unsigned char code; int interrupt, bit = 1;\n"
             "void g(void) { code = 3; switch (code) { default: break; } if (bit) interrupt = 1; }\n"
             "int small(int x) { return x * bit; }\n"},
    SameCase{"WordsInStringsAndComments", C,
             "char *s = \"sbit LED = P1^0; void t(void) interrupt 1\"; // bit code data _at_ 0x30\n"
             "/* sfr P1 = 0x90; reentrant */ char c = '\\'';\n"},
    SameCase{"MacroBodiesOfAnotherCompiler", C, "#define SBIT(n, a, b) sbit n = a ^ b\n"},
    SameCase{"SdasAssembly", A, "\t.area CSEG (ABS,CODE)\n\t.org 0\n1$:\tmov a,#0xfe\n\tsjmp 1$\n"},
    SameCase{"SdasEquatesOnly", A, "__XPAGE == 0xa0\t; the port\n"}),
    [](const testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// The board's own examples, as the editor holds them (GBK, CRLF): C for
// SDCC and sdas8051's assembly.
TEST(DialectExamples, PassThroughByteForByte) {
  // The language comes from the file name: a .asm ending means assembly and anything else is C.
  // Each example is already in SDCC's forms, so any change at all fails.
  for (const Example& example : Examples()) {
    const bool assembly = example.fileName.ends_with(".asm");
    const Translated t = TranslateForSdcc(assembly ? SourceLanguage::Assembly : SourceLanguage::C, example.source);
    EXPECT_EQ(t.text, example.source) << example.fileName;
    EXPECT_TRUE(t.problems.empty()) << example.fileName << ProblemsOf(t);
  }
}

// What cannot be taken: its line, the words as written, a message naming
// both.
struct ProblemCase {
  const char* name;
  SourceLanguage language;
  std::string source;
  int line;
  // Kept in UTF-8 for readability, while the translator reports GBK, so the comparison converts
  // the reported construct first.
  std::string construct;  // UTF-8
};

void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.name; }

class DialectRefuses : public testing::TestWithParam<ProblemCase> {};

TEST_P(DialectRefuses, NamingTheLineAndTheConstruct) {
  const ProblemCase& c = GetParam();
  const Translated t = TranslateForSdcc(c.language, c.source);
  // Exactly one problem is required, so a single fault must not also set off follow-on complaints.
  ASSERT_EQ(t.problems.size(), 1u) << ProblemsOf(t);
  const DialectProblem& p = t.problems.front();
  EXPECT_EQ(p.line, c.line);
  EXPECT_EQ(Utf8FromGbk(p.construct), c.construct);
  const std::string message = Utf8FromGbk(p.message);
  // rfind with a start position of 0 can only match at the beginning, so this is a starts-with
  // test for the prefix built from the line number.
  EXPECT_EQ(message.rfind("第 " + std::to_string(c.line) + " 行：", 0), 0u) << message;
  EXPECT_NE(message.find(c.construct), std::string::npos) << message;
}

// The whole declaration is named where no single word is at fault, as with a bit number past 7 or
// an sfr at a name. An sbit on a variable names the variable, and one on a register without bits
// names the register.
INSTANTIATE_TEST_SUITE_P(C51, DialectRefuses, testing::Values(
    ProblemCase{"LargeModelPragma", C, "#include <reg51.h>\n#pragma large\n", 2, "large"},
    ProblemCase{"CompactFunction", C, "void f(void) compact { }\n", 1, "compact"},
    ProblemCase{"SbitOfAnUndeclaredRegister", C, "#include <reg51.h>\n\nsbit X = P5^0;\n", 3, "P5"},
    ProblemCase{"SbitOfAVariable", C, "unsigned char bdata flags;\nsbit F = flags^0;\n", 2, "flags"},
    ProblemCase{"BitNumberPastSeven", C, "#include <reg51.h>\nsbit X = P1^8;\n", 2, "sbit X = P1^8"},
    ProblemCase{"RegisterWithoutBits", C, "#include <reg51.h>\nsbit X = TMOD^1;\n", 2, "TMOD"},
    ProblemCase{"SfrBelowTheSfrSpace", C, "sfr Q = 0x20;\n", 1, "sfr Q = 0x20"},
    ProblemCase{"SfrAtAName", C, "sfr Q = P1;\n", 1, "sfr Q = P1"},
    ProblemCase{"DisablePragma", C, "#pragma disable\nvoid f(void) { }\n", 1, "#pragma disable"},
    ProblemCase{"PushIntrinsic", C, "#include <intrins.h>\nvoid f(void) { _push_(ACC); }\n", 2, "_push_"},
    ProblemCase{"StringLeftOpen", C, "char *s = \"abc;\n}\n", 1, "\"abc;"},
    ProblemCase{"FullWidthSemicolon", C, "void main(void)\n{\n    P1 = 0；\n}\n", 3, "；"},
    ProblemCase{"ChineseName", C, "unsigned char 计数;\n", 1, "计数"},
    ProblemCase{"CharacterLeftOpen", C, "char c = 'a;\n", 1, "'a;"}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The limits are those of the operands: 300 and 256 exceed a byte's 255, and 70000 exceeds two
// bytes' 65535. 30H.1 lies past the bit-addressable bytes 20H to 2FH.
INSTANTIATE_TEST_SUITE_P(A51, DialectRefuses, testing::Values(
    ProblemCase{"ImmediatePastAByte", A, " MOV A,#300\n", 1, "#300"},
    ProblemCase{"UndefinedLabel", A, "L: SJMP LOPP\n", 1, "LOPP"},
    ProblemCase{"UnknownRegister", A, " MOV P5,#1\n", 1, "P5"},
    ProblemCase{"NoBitsThere", A, " SETB 30H.1\n", 1, "30H.1"},
    ProblemCase{"BitOfNothing", A, "X BIT 300\n", 1, "300"},
    ProblemCase{"DbPastAByte", A, " DB 1,256\n", 1, "256"},
    ProblemCase{"DwPastTwoBytes", A, " DW 70000\n", 1, "70000"},
    ProblemCase{"BadNumber", A, " MOV A,#12AB\n", 1, "12AB"},
    ProblemCase{"RelocatableSegment", A, " RSEG PROG\n", 1, "RSEG"},
    ProblemCase{"ExternalName", A, " EXTRN CODE (X)\n", 1, "EXTRN"},
    ProblemCase{"DataSegmentWithoutAddress", A, " DSEG\n", 1, "DSEG"},
    ProblemCase{"Macro", A, "M MACRO\n", 1, "MACRO"},
    ProblemCase{"QuestionMarkInAName", A, "?START: NOP\n", 1, "?START"},
    ProblemCase{"OtherInclude", A, "$INCLUDE (MYDEFS.INC)\n", 1, "$INCLUDE (MYDEFS.INC)"},
    ProblemCase{"StringLeftOpen", A, " DB \"abc\n", 1, "\"abc"},
    ProblemCase{"FullWidthComma", A, " MOV A，#1\n", 1, "，"}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// Every line of C stays where it was, whatever the translation wrote on it.
TEST(DialectLines, CKeepsEveryLine) {
  // Seven CRLF lines that mix an sbit, an interrupt and an intrinsic, so several lines are
  // rewritten.
  const std::string source =
      "#include <reg52.h>\r\n#include <intrins.h>\r\nsbit LED = P1^0;\r\nvoid t(void) interrupt 1\r\n{\r\n"
      "  LED = _crol_(LED, 1);\r\n}\r\n";
  const Translated t = TranslateForSdcc(SourceLanguage::C, source);
  // Each rewritten line must still be one line and map to itself, so SDCC's messages point at the
  // learner's line numbers.
  EXPECT_EQ(CountLines(t.text), 7);
  EXPECT_EQ(t.originalLine, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(LineOf(t.text, 5), "{");
  EXPECT_NE(t.text.find("}\r\n"), std::string::npos) << "CRLF kept";
}

// printf's putchar comes on a line after the learner's last, unless the
// program has its own.
TEST(DialectLines, PutcharAfterTheLastLine) {
  // The source has no final line end. The translation still adds putchar as a third line, maps it
  // to the last source line, 2, and ends the text with CRLF.
  const Translated t = TranslateForSdcc(SourceLanguage::C, "#include <stdio.h>\r\nvoid main(void) { printf(\"x\"); }");
  ASSERT_EQ(CountLines(t.text), 3) << t.text;
  EXPECT_EQ(t.originalLine, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(LineOf(t.text, 2), "void main(void) { printf(\"x\"); }");
  EXPECT_EQ(LineOf(t.text, 3).rfind("__sbit __at(0x99) putchar_TI;", 0), 0u) << LineOf(t.text, 3);
  EXPECT_TRUE(t.text.ends_with("}\r\n"));

  // A program with its own putchar, and one that includes stdio.h without calling printf, both
  // come back unchanged.
  const std::string own = "#include <stdio.h>\nint putchar(int c) { return c; }\nvoid main(void) { printf(\"x\"); }\n";
  EXPECT_EQ(TranslateForSdcc(SourceLanguage::C, own).text, own);
  const std::string silent = "#include <stdio.h>\nvoid main(void) { }\n";
  EXPECT_EQ(TranslateForSdcc(SourceLanguage::C, silent).text, silent);
}

// A program whose first line is an instruction gets sdas8051's area on a
// line of its own, mapped to the first line; the lines after END go.
TEST(DialectLines, AssemblyMapsTheLineItAdds) {
  const Translated t = TranslateForSdcc(SourceLanguage::Assembly,
                                        "\tORG 0\n\tMOV A,#1\n\tEND\nnotes after the end\n");
  EXPECT_EQ(t.originalLine, (std::vector<int>{1, 1, 2, 3}));
  ASSERT_EQ(CountLines(t.text), 4) << t.text;
  EXPECT_EQ(LineOf(t.text, 1), "\t.area CSEG (ABS,CODE)");
  EXPECT_EQ(LineOf(t.text, 2), "\t.org 0");
  EXPECT_EQ(LineOf(t.text, 4), "\t");
  EXPECT_TRUE(t.problems.empty()) << ProblemsOf(t);
}

TEST(DialectLines, AssemblyStartingWithACommentMovesNothing) {
  // A leading comment takes the area directive on its own line, so no line is added and each line
  // maps to itself; $ becomes '.' and CRLF stays.
  const Translated t = TranslateForSdcc(SourceLanguage::Assembly, "; 流水灯\r\n\tORG 0\r\n\tSJMP $\r\n");
  EXPECT_EQ(t.originalLine, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t.text, "\t.area CSEG (ABS,CODE)\t; 流水灯\r\n\t.org 0\r\n\tSJMP .\r\n");
}

// A GBK file stays GBK, its two-byte characters whole, and its problems
// read in GBK.
TEST(DialectEncoding, GbkSourceAndProblems) {
  // The sbit's name is not a C identifier and the string is never closed, giving two problems in
  // source order; each construct must come back as whole two-byte characters.
  const std::string source = GbkFromUtf8("sbit 灯 = P1^0; /* 注释 */\nchar *s = \"开;\n");
  const Translated t = TranslateForSdcc(SourceLanguage::C, source);
  EXPECT_EQ(LineOf(t.text, 1), LineOf(source, 1)) << "the name is not C: left as it is";
  ASSERT_EQ(t.problems.size(), 2u) << ProblemsOf(t);
  EXPECT_EQ(t.problems[0].line, 1);
  EXPECT_EQ(Utf8FromGbk(t.problems[0].construct), "灯");
  EXPECT_EQ(t.problems[1].line, 2);
  EXPECT_EQ(Utf8FromGbk(t.problems[1].construct), "\"开;");
  // A full-width mark in GBK: named, and the mark to type instead.
  const Translated mark = TranslateForSdcc(SourceLanguage::C, GbkFromUtf8("int a = 1；\n"));
  ASSERT_EQ(mark.problems.size(), 1u);
  EXPECT_EQ(Utf8FromGbk(mark.problems[0].message), "第 1 行：“；”是中文（全角）符号，请改成英文的“;”");
}

// Whatever bytes come in, the translation ends, and its line map covers
// every line it wrote with a line of the source.
TEST(DialectRobustness, AnyBytesTranslate) {
  // Mixes C and A51 constructs so that each language's translator meets both its own and foreign
  // text.
  const std::string textbook =
      "#include <reg52.h>\nsbit L = P1^0;\nbit f;\nuchar code t[] _at_ 0x100 = {1};\n"
      "void i(void) interrupt 1 using 2 { _testbit_(f); }\n#pragma asm\n MOV A,#0FFH\n#pragma endasm\n"
      "L BIT P1.0\n ORG 0\nX: DB \"a''b\",0FFH\n DSEG AT 30H\nB: DS 2\n CSEG AT 100H\n SJMP $\n END\n";
  // A fixed seed makes every run produce the same inputs, so a failing source can be reproduced
  // from its printed bytes.
  std::mt19937 random(51);
  // The bytes above 0x7F make split and invalid two-byte characters likely in the random sources.
  const std::string alphabet = "sbit=P^0;#include<reg52.h>\"'/\\*\n\r ()_at_{}interrupt1DBORG$:.H\xB5\xC6\xFF\x80";
  for (int round = 0; round < 3000; ++round) {
    std::string source;
    // The textbook is shorter than 3000 bytes, so the first rounds try every prefix of it, and the
    // remaining rounds build random sources of 0 to 79 bytes.
    if (round < static_cast<int>(textbook.size())) {
      source = textbook.substr(0, static_cast<std::size_t>(round));  // every cut of a real program
    } else {
      const std::size_t length = random() % 80;
      for (std::size_t k = 0; k < length; ++k) source += alphabet[random() % alphabet.size()];
    }
    const int sourceLines = CountLines(source);
    for (const SourceLanguage language : {SourceLanguage::C, SourceLanguage::Assembly}) {
      const Translated t = TranslateForSdcc(language, source);
      // The line map must have exactly one entry per written line; for an empty source with zero
      // lines, the translation may write nothing at all.
      ASSERT_EQ(static_cast<int>(t.originalLine.size()), CountLines(t.text)) << source;
      // Each entry and each problem must name an existing source line, from 1 to the number of
      // source lines.
      for (const int line : t.originalLine) {
        ASSERT_GE(line, 1) << source;
        ASSERT_LE(line, sourceLines) << source;
      }
      for (const DialectProblem& problem : t.problems) {
        ASSERT_GE(problem.line, 1) << source;
        ASSERT_LE(problem.line, sourceLines) << source;
      }
    }
  }
}

#else  // BOARD51_SDCC

// The tools as the editor runs them, in a folder of the test's own.
struct ToolRun {
  int status;
  std::string output;
};

// Runs the command through the shell inside the scratch folder, sending standard output and errors
// to one log that is read back. The status is std::system's raw return value, which is zero when
// the command succeeded.
ToolRun RunTool(const mcs51test::ScratchFolder& folder, const std::string& command) {
  const std::string log = folder.File("tool-output.txt");
  const std::string line = "cd '" + folder.path().string() + "' && " + command + " > '" + log + "' 2>&1";
  const int status = std::system(line.c_str());
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return {status, text.str()};
}

// Binary mode keeps CRLF and GBK bytes exactly as the translation wrote them.
void Write(const mcs51test::ScratchFolder& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder.File(name), std::ios::binary) << text;
}

// Binary mode returns the Intel HEX text exactly as the linker wrote it.
std::string Read(const mcs51test::ScratchFolder& folder, const std::string& name) {
  std::ifstream in(folder.File(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's port writes, as the board sees them, and the register bank
// in use at each; a terminal at 9600 baud on TXD, on an 11.0592 MHz crystal.
class Pins : public mcs51::PortListener {
 public:
  // One port latch write: the processor's cycle count, the port number, the new latch value and
  // the register bank selected at that moment.
  struct Write {
    std::uint64_t cycle;
    int port;
    std::uint8_t latch;
    int bank;
  };
  // A bad HEX file records a failure and returns before loading code or attaching the listener, so
  // no writes are ever recorded.
  explicit Pins(const std::string& ihx) {
    const mcs51::HexLoad load = mcs51::ReadIntelHex(ihx);
    EXPECT_TRUE(load.ok) << Utf8FromGbk(load.message);
    if (!load.ok) return;
    cpu_.LoadCode(load.image->bytes);
    cpu_.set_listener(this);
  }
  // The bank is PSW bits 4 and 3; a PSW of 0x10 gives (0x10 >> 3) & 3 = 2.
  void OnPortLatch(std::uint64_t cycle, int port, std::uint8_t latch) override {
    writes_.push_back({cycle, port, latch, (cpu_.psw() >> 3) & 3});
  }
  // Each TXD level change goes to the terminal, which decodes frames at its baud rate from the
  // cycle times.
  void OnTxd(std::uint64_t cycle, bool level) override { terminal_.Edge(cycle, level); }

  void Run(std::uint64_t cycles) { cpu_.Run(cycles); }
  // Brings the terminal up to the processor's current cycle before taking the bytes it has
  // decoded.
  std::string Heard() {
    terminal_.Advance(cpu_.cycles());
    return terminal_.TakeBytes();
  }
  // The values a port took, one after another, each change once.
  std::vector<int> Values(int port) const {
    std::vector<int> values;
    for (const Write& w : writes_) {
      if (w.port == port && (values.empty() || values.back() != w.latch)) values.push_back(w.latch);
    }
    return values;
  }
  const std::vector<Write>& writes() const { return writes_; }

 private:
  mcs51::Cpu cpu_;
  std::vector<Write> writes_;
  // An 11.0592 MHz crystal and 9600 baud.
  mcs51::SerialTerminal terminal_{11059200, 9600};
};

// A C51 program as a textbook prints it: reg52.h, sbit, bit, a code table,
// timer 0's interrupt in register bank 2 (SDCC switches banks only in a
// routine that uses registers: this one counts in one), intrins.h's _crol_,
// _testbit_ and _nop_.
const char* const kTextbookC = R"(/* 流水灯：定时器 0 每 1000 个机器周期中断一次，
   每 5 次中断把 P1 上亮的灯左移一位；P2.7 每次中断翻转。 */
#include <reg52.h>
#include <intrins.h>

#define uchar unsigned char

sbit BEEP = P2^7;
uchar code start[] = {0xFE};
uchar ticks;
bit moved;

void timer0(void) interrupt 1 using 2
{
    uchar i;
    TH0 = 0xFC;              /* 65536 - 1000 = 0xFC18 */
    TL0 = 0x18;
    for (i = 0; i < 2; i++)
        _nop_();
    BEEP = !BEEP;
    if (++ticks == 5) {
        ticks = 0;
        moved = 1;
    }
}

void main(void)
{
    uchar lamp = start[0];
    TMOD = 0x01;
    TH0 = 0xFC;
    TL0 = 0x18;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    P1 = lamp;
    while (1) {
        if (_testbit_(moved)) {
            lamp = _crol_(lamp, 1);
            P1 = lamp;
            _nop_();
        }
    }
}
)";

// The source is converted to GBK first, as the editor holds it. SDCC is told the chip has 128
// bytes of internal RAM.
TEST(DialectTextbook, C51ProgramBuildsAndRunsAsPrinted) {
  const mcs51test::ScratchFolder folder;
  const Translated t = TranslateForSdcc(SourceLanguage::C, GbkFromUtf8(kTextbookC));
  ASSERT_TRUE(t.problems.empty()) << ProblemsOf(t);
  Write(folder, "main.c", t.text);
  const ToolRun sdcc = RunTool(folder, std::string("'") + BOARD51_SDCC + "' -mmcs51 --debug --iram-size 128 -o main.ihx main.c");
  ASSERT_EQ(sdcc.status, 0) << sdcc.output;
  // Any output at all, even a warning, fails the test.
  EXPECT_EQ(sdcc.output, "") << "no warning either";

  Pins board(Read(folder, "main.ihx"));
  // The timer reload 0xFC18 is 65536 - 1000, so it interrupts every 1000 cycles, and each shift
  // takes 5 interrupts. Eleven shifts take 55000 cycles, and 62000 leaves room for the start-up
  // code.
  board.Run(62000);
  // The light walks left one place every five interrupts.
  const std::vector<int> expect = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F, 0xFE, 0xFD, 0xFB, 0xF7};
  const std::vector<int> p1 = board.Values(1);
  ASSERT_GE(p1.size(), expect.size());
  EXPECT_EQ(std::vector<int>(p1.begin(), p1.begin() + static_cast<std::ptrdiff_t>(expect.size())), expect);
  // P2.7 flips in every interrupt, 1000 cycles apart, in register bank 2.
  std::vector<std::uint64_t> flips;
  for (const Pins::Write& w : board.writes()) {
    if (w.port != 2) continue;
    flips.push_back(w.cycle);
    EXPECT_EQ(w.bank, 2) << "at cycle " << w.cycle;
  }
  // About 61 interrupts fit in 62000 cycles; 55 allows for the start-up code.
  ASSERT_GE(flips.size(), 55u);
  // Starting at k = 2 leaves the first interval unchecked; each later interval may differ from
  // 1000 by up to 30 cycles.
  for (std::size_t k = 2; k < flips.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(flips[k] - flips[k - 1]), 1000.0, 30.0) << k;
  }
}

// An A51 program as a textbook prints it: ORG, EQU, BIT, DB with a
// character and binary, $, 0FEH, END.
const char* const kTextbookA51 = R"(; 流水灯（汇编）：P1 上的灯轮流点亮，P3.7 每步翻转
LED     BIT     P3.7
COUNT   EQU     30H
        ORG     0000H
        LJMP    MAIN
        ORG     0030H
MAIN:   MOV     SP,#60H
        MOV     DPTR,#TABLE
        MOV     A,#1
        MOVC    A,@A+DPTR
        MOV     P2,A              ; 'A'
        MOV     A,#2
        MOVC    A,@A+DPTR
        MOV     P0,A              ; 10110B
        MOV     A,#0FEH
LOOP:   MOV     P1,A
        CPL     LED
        MOV     COUNT,#3
        ACALL   DELAY
        RL      A
        SJMP    Loop
DELAY:  MOV     R7,#100
D1:     DJNZ    R7,$
        DJNZ    COUNT,DELAY
        RET
TABLE:  DB      0FFH,'A',10110B
        END
)";

TEST(DialectTextbook, A51ProgramBuildsAndRunsAsPrinted) {
  const mcs51test::ScratchFolder folder;
  const Translated t = TranslateForSdcc(SourceLanguage::Assembly, GbkFromUtf8(kTextbookA51));
  ASSERT_TRUE(t.problems.empty()) << ProblemsOf(t);
  Write(folder, "main.asm", t.text);
  const ToolRun sdas = RunTool(folder, std::string("'") + BOARD51_SDAS8051 + "' -plosgffwy main.rel main.asm");
  ASSERT_EQ(sdas.status, 0) << sdas.output << t.text;
  const ToolRun sdld = RunTool(folder, std::string("'") + BOARD51_SDLD + "' -n -m -u -w -x -i -y -I 128 main.ihx main.rel");
  ASSERT_EQ(sdld.status, 0) << sdld.output;

  Pins board(Read(folder, "main.ihx"));
  // 20000 cycles cover more than the five P1 steps checked, at 620 cycles a step.
  board.Run(20000);
  // TABLE's second byte is 'A', 0x41, and its third is 10110B, 0x16. Each port is written once.
  EXPECT_EQ(board.Values(2), std::vector<int>{0x41});
  EXPECT_EQ(board.Values(0), std::vector<int>{0x16});
  const std::vector<int> expect = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF};
  const std::vector<int> p1 = board.Values(1);
  ASSERT_GE(p1.size(), expect.size());
  EXPECT_EQ(std::vector<int>(p1.begin(), p1.begin() + 5), expect);
  // Each step: three rounds of 100 DJNZ (2 cycles) and the loop around.
  std::vector<std::uint64_t> steps;
  for (const Pins::Write& w : board.writes()) {
    if (w.port == 1) steps.push_back(w.cycle);
  }
  ASSERT_GE(steps.size(), 3u);
  // Adds the machine cycles of one loop: three DELAY rounds of MOV R7 (1), 100 DJNZ at 2 each and
  // DJNZ COUNT (2), then ACALL, RET, SJMP and MOV COUNT at 2 each, and MOV P1, CPL and RL at 1
  // each; 3*203+11 = 620.
  EXPECT_NEAR(static_cast<double>(steps[2] - steps[1]), 3 * (1 + 200 + 2) + 2 + 2 + 2 + 1 + 2 + 1 + 1, 2.0);
  std::vector<int> led;
  for (const Pins::Write& w : board.writes()) {
    // CPL LED is the only write to port 3, so bit 7 must alternate from step to step.
    if (w.port == 3) led.push_back(w.latch & 0x80);
  }
  ASSERT_GE(led.size(), 4u);
  EXPECT_NE(led[0], led[1]);
  EXPECT_EQ(led[0], led[2]);
}

// The textbooks' serial chapter: TI = 1 first, then printf, whose characters
// the library sends out of the serial port.
TEST(DialectTextbook, PrintfProgramSendsAsPrinted) {
  const mcs51test::ScratchFolder folder;
  const Translated t = TranslateForSdcc(SourceLanguage::C, R"(#include <reg52.h>
#include <stdio.h>

void main(void)
{
    SCON = 0x50;          /* 方式 1，允许接收 */
    TMOD = 0x20;          /* 定时器 1 方式 2 */
    TH1 = 0xFD;           /* 9600 波特，11.0592 MHz */
    TL1 = 0xFD;
    TR1 = 1;
    TI = 1;
    printf("Hello %d\n", 51);
    while (1);
})");
  ASSERT_TRUE(t.problems.empty()) << ProblemsOf(t);
  // The source has 14 lines and no final line end, so the added putchar line maps to 14.
  EXPECT_EQ(t.originalLine.back(), 14) << "putchar's line maps to the learner's last";
  Write(folder, "main.c", t.text);
  const ToolRun sdcc = RunTool(folder, std::string("'") + BOARD51_SDCC + "' -mmcs51 --debug --iram-size 128 -o main.ihx main.c");
  ASSERT_EQ(sdcc.status, 0) << sdcc.output;
  Pins board(Read(folder, "main.ihx"));
  // At 11.0592 MHz a machine cycle is 12 clocks, so 9600 baud takes 96 cycles a bit and 960 a
  // ten-bit frame. The 9 characters need about 8640 cycles, well within 20000.
  board.Run(20000);
  EXPECT_EQ(board.Heard(), "Hello 51\n");
}

#endif  // BOARD51_SDCC

}  // namespace
}  // namespace board51
