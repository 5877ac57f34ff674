// The board's debugger and its settings as a learner works them, on the
// in-memory backend with a virtual clock: stepping into, over and out of a
// call, running to a line, breakpoints by a click and a key, write and pin
// watches, going back, editing a byte, the 8052, the warnings; and the
// faults a learner met before: Esc, an example's crystal, the crystal field,
// source code given as HEX.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board51/board_window.h"
#include "board51/examples.h"
#include "board51/names.h"
#include "board51/program.h"
#include "board_window_fixture.h"
#include "fake_backend.h"
#include "hex_text.h"
#include "radixcore/gbk.h"
#include "toolkit/backend.h"

namespace tk {
std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<conformance::FakeBackend>(); }
}  // namespace tk

namespace board51 {
namespace {

using namespace window_test;

Board& TheBoard() { return CurrentSession()->board; }

void Key(const ByteText& control, int code, int modifiers = 0) {
  tk::Deliver({.kind = tk::InputKind::KeyDown, .control = Id(control), .phase = tk::Phase::BeforeControl,
               .keyCode = code, .modifiers = modifiers});
  tk::Deliver({.kind = tk::InputKind::KeyUp, .control = Id(control), .keyCode = code, .modifiers = modifiers});
}

constexpr int kEsc = 27, kEnter = 13, kF9 = 120;

// 0000 LCALL 0010 ; 0003 INC 30h ; 0005 MOV P1,30h ; 0008 SJMP 0003
// 0010 MOV R0,#5 ; 0012 DJNZ R0,0012 ; 0014 RET
std::string CallProgram() {
  std::vector<std::uint8_t> code(0x15, 0x00);
  const std::vector<std::uint8_t> main = {0x12, 0x00, 0x10, 0x05, 0x30, 0x85, 0x30, 0x90, 0x80, 0xF9};
  std::copy(main.begin(), main.end(), code.begin());
  const std::vector<std::uint8_t> routine = {0x78, 0x05, 0xD8, 0xFE, 0x22};
  std::copy(routine.begin(), routine.end(), code.begin() + 0x10);
  return HexText(code);
}

class DebuggerWindow : public ::testing::Test {
 protected:
  void SetUp() override { tk::Start(argc_, nullptr, ProgramDefinition()); }
  void TearDown() override { tk::CloseForTest(); }
  void Wait(int milliseconds) { Fake().advance(milliseconds); }
  // A program loaded and paused where it starts.
  void LoadPaused(const std::string& hex) {
    Fake().drop("prog.hex", hex);
    Click(N().pauseButton);
    Click(N().resetButton);
  }
  void ShowPage(Page page) { Fake().choosePage(Id(N().pages), page); }
  // Runs until the board stops by itself, within a few simulated seconds.
  void RunUntilStopped() {
    for (int frame = 0; frame < 300 && tk::GetFrameTimerRunning(N().frames); ++frame) Wait(17);
  }
  int argc_ = 0;
};

TEST_F(DebuggerWindow, StepIntoOverAndOutOfACallAndRunToALine) {
  LoadPaused(CallProgram());
  ShowPage(kDebugPage);
  Click(N().stepOverButton);
  RunUntilStopped();
  EXPECT_EQ(TheBoard().cpu().pc(), 0x0003);
  EXPECT_NE(Message().find("已执行完调用的子程序"), std::string::npos) << Message();
  EXPECT_EQ(TheBoard().cpu().r(0), 0) << "the routine ran whole";

  Click(N().resetButton);
  Click(N().stepButton);
  EXPECT_EQ(TheBoard().cpu().pc(), 0x0010);
  EXPECT_NE(Message().find("单步"), std::string::npos) << Message();
  Click(N().stepOutButton);
  RunUntilStopped();
  EXPECT_EQ(TheBoard().cpu().pc(), 0x0003);
  EXPECT_NE(Message().find("子程序已返回"), std::string::npos) << Message();

  // Run to the line chosen in the code view.
  const int row = CurrentSession()->listing.RowOf(0x0008);
  Fake().clickCell(Id(N().code), row, 4);
  Click(N().runToButton);
  RunUntilStopped();
  EXPECT_EQ(TheBoard().cpu().pc(), 0x0008);
  EXPECT_NE(Message().find("运行到光标"), std::string::npos) << Message();
}

TEST_F(DebuggerWindow, ABreakpointSetByAClickOrAKeyStopsTheBoardThere) {
  LoadPaused(CallProgram());
  ShowPage(kDebugPage);
  const int row = CurrentSession()->listing.RowOf(0x0005);
  Fake().clickCell(Id(N().code), row, 0);  // the breakpoint column
  EXPECT_TRUE(TheBoard().breakpoint(0x0005));
  EXPECT_EQ(tk::GetGridCell(N().code, row, 0), "●"_gbk);
  EXPECT_NE(tk::GetGridMarks(N().code, row, 0) & tk::kCellFlagged, 0);
  for (int pass = 0; pass < 3; ++pass) {
    Click(N().runButton);
    RunUntilStopped();
    EXPECT_EQ(TheBoard().cpu().pc(), 0x0005) << pass;
    EXPECT_NE(Message().find("断点"), std::string::npos) << Message();
  }
  EXPECT_EQ(TheBoard().cpu().iram(0x30), 3) << "each run went once round the loop";
  // F9 on the line clears it: the board runs on.
  Key(N().code, kF9);
  EXPECT_FALSE(TheBoard().breakpoint(0x0005));
  Click(N().runButton);
  Wait(200);
  EXPECT_TRUE(tk::GetFrameTimerRunning(N().frames));
}

TEST_F(DebuggerWindow, AWrittenByteOrAChangedPinStopsTheBoardAndSaysWhat) {
  LoadPaused(CallProgram());
  ShowPage(kMemoryPage);
  Fake().clickCell(Id(N().iram), 3, 1);  // 30H
  Click(N().iramWatchButton);
  EXPECT_TRUE(TheBoard().write_watch(0x30, false));
  Click(N().runButton);
  RunUntilStopped();
  EXPECT_EQ(TheBoard().cpu().pc(), 0x0005);
  EXPECT_NE(Message().find("内部RAM 30H"), std::string::npos) << Message();
  EXPECT_NE(Message().find("00H → 01H"), std::string::npos) << Message();
  EXPECT_NE(tk::GetGridMarks(N().iram, 3, 1) & tk::kCellChanged, 0) << "changed since the last stop";
  Click(N().iramWatchButton);

  // P1 follows 30H: a change of its pins stops the board.
  ShowPage(kSettingsPage);
  tk::SetChecked(N().pinWatches[1], true);
  Click(N().pinWatches[1]);
  Click(N().runButton);
  RunUntilStopped();
  EXPECT_EQ(TheBoard().cpu().pc(), 0x0008);
  EXPECT_NE(Message().find("P1 的引脚变了"), std::string::npos) << Message();
}

TEST_F(DebuggerWindow, APausedBoardsBytesAndRegistersCanBeTypedIn) {
  LoadPaused(CallProgram());
  tk::SetGridEditable(N().iram, true);
  ShowPage(kMemoryPage);
  Fake().editCell(Id(N().iram), 4, 3, "5a", true);  // 42H
  EXPECT_EQ(TheBoard().cpu().iram(0x42), 0x5A);
  Fake().editCell(Id(N().iram), 4, 3, "xyz", true);
  EXPECT_EQ(TheBoard().cpu().iram(0x42), 0x5A);
  EXPECT_NE(Message().find("十六进制"), std::string::npos) << Message();
  ShowPage(kDebugPage);
  Fake().editCell(Id(N().registers), 0, 1, "3C", true);  // A
  EXPECT_EQ(TheBoard().cpu().acc(), 0x3C);
  // A running board takes no typing.
  Click(N().runButton);
  Wait(50);
  Fake().editCell(Id(N().iram), 4, 3, "77", true);
  EXPECT_EQ(TheBoard().cpu().iram(0x42), 0x5A);
}

TEST_F(DebuggerWindow, GoingBackRestoresTheTerminalAndTheLamps) {
  Click(N().examples[4]);  // Hello at 9600 baud, once a second
  Wait(1500);
  const ByteText heard = tk::GetText(N().terminal);
  ASSERT_NE(heard.find("Hello"), ByteText::npos);
  Click(N().pauseButton);
  const std::uint64_t paused = TheBoard().position().time;
  Click(N().stepBackButton);
  EXPECT_LT(TheBoard().position().time, paused);
  EXPECT_NE(Message().find("回到了"), std::string::npos) << Message();
  // The slider's start: before anything was heard.
  tk::SetSliderPosition(N().timeSlider, 0);
  tk::Deliver({.kind = tk::InputKind::LeftButtonUp, .control = Id(N().timeSlider)});
  EXPECT_EQ(TheBoard().position().time, TheBoard().oldest().time);
  EXPECT_EQ(tk::GetText(N().terminal), "");
  // Back where it was paused: the same text again.
  Click(N().runBackButton);
  tk::SetSliderPosition(N().timeSlider, kSliderSteps);
  tk::Deliver({.kind = tk::InputKind::LeftButtonUp, .control = Id(N().timeSlider)});
  EXPECT_EQ(TheBoard().position().time, paused);
  EXPECT_EQ(tk::GetText(N().terminal), heard);
}

TEST_F(DebuggerWindow, The8052GivesTheUpperRamAndSaysItRuns) {
  LoadPaused(CallProgram());
  EXPECT_NE(Status().find("8051"), std::string::npos) << Status();
  tk::SetChecked(N().chip8052, true);
  Click(N().chip8052);
  EXPECT_EQ(TheBoard().variant(), mcs51::Variant::k8052);
  EXPECT_NE(Message().find("8052"), std::string::npos) << Message();
  ShowPage(kMemoryPage);
  EXPECT_EQ(tk::GetGridRows(N().iram), 16);
  Fake().drop("prog.hex", CallProgram());
  EXPECT_NE(Message().find("按 8052"), std::string::npos) << Message();
}

// Going back to before a setting was changed shows the setting as it was.
TEST_F(DebuggerWindow, GoingBackShowsTheSettingsAsTheyWereThen) {
  Click(N().examples[1]);
  Wait(300);
  tk::SetChecked(N().chip8052, true);
  Click(N().chip8052);
  tk::SetChecked(N().otherWiring, true);
  Click(N().otherWiring);
  tk::SetText(N().crystal, "12000000");
  Key(N().crystal, kEnter);
  Wait(300);
  tk::SetSliderPosition(N().timeSlider, 0);
  tk::Deliver({.kind = tk::InputKind::LeftButtonUp, .control = Id(N().timeSlider)});
  EXPECT_EQ(TheBoard().variant(), mcs51::Variant::k8051);
  EXPECT_FALSE(tk::GetChecked(N().chip8052));
  EXPECT_FALSE(tk::GetChecked(N().otherWiring));
  EXPECT_EQ(tk::GetText(N().crystal), "11059200");
  EXPECT_NE(Status().find("8051"), std::string::npos) << Status();
}

// Two SBUF writes without waiting for TI: the board pauses and explains;
// with the warning switched off it runs on.
TEST_F(DebuggerWindow, AWarningPausesAndExplainsUnlessSwitchedOff) {
  // MOV SCON,#40h ; loop: MOV SBUF,#41h ; MOV SBUF,#42h ; SJMP loop
  const std::string busy = HexText({0x75, 0x98, 0x40, 0x75, 0x99, 0x41, 0x75, 0x99, 0x42, 0x80, 0xF8});
  Fake().drop("busy.hex", busy);
  RunUntilStopped();
  EXPECT_FALSE(tk::GetFrameTimerRunning(N().frames));
  EXPECT_NE(Message().find("提示"), std::string::npos) << Message();
  EXPECT_NE(Message().find("SBUF"), std::string::npos) << Message();
  const auto kind = static_cast<std::size_t>(mcs51::WarningKind::kSbufBusy);
  tk::SetChecked(N().warnings[kind], false);
  Click(N().warnings[kind]);
  Fake().drop("busy.hex", busy);
  Wait(500);
  EXPECT_TRUE(tk::GetFrameTimerRunning(N().frames));
}

// Esc used to end the program and lose the learner's work.
TEST_F(DebuggerWindow, EscPausesAndKeepsTheProgramAndTheTerminal) {
  Click(N().examples[4]);
  Wait(1500);
  const ByteText heard = tk::GetText(N().terminal);
  Key(N().runButton, kEsc);
  Key(N().terminal, kEsc);
  EXPECT_TRUE(Fake().shown());
  EXPECT_FALSE(tk::GetFrameTimerRunning(N().frames));
  EXPECT_TRUE(TheBoard().has_program());
  EXPECT_EQ(tk::GetText(N().terminal), heard);
  EXPECT_NE(Status().find("已暂停"), std::string::npos) << Status();
}

// An example's crystal used to stay for the learner's next program, unsaid.
TEST_F(DebuggerWindow, AnExamplesCrystalIsSaidAndTheLearnersFileRunsAtTheirs) {
  Click(N().examples[5]);  // 12 MHz
  EXPECT_NE(Message().find("12000000"), std::string::npos) << Message();
  EXPECT_EQ(tk::GetText(N().source), Examples()[5].source);
  Wait(500);
  // The echo program of the board tests, at 9600 baud on 11.0592 MHz.
  Fake().drop("echo.hex", HexText({0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD, 0x75, 0x98, 0x50, 0xD2,
                                   0x8E, 0x30, 0x98, 0xFD, 0xC2, 0x98, 0xE5, 0x99, 0xF5, 0x99, 0x30, 0x99, 0xFD,
                                   0xC2, 0x99, 0x80, 0xF0}));
  EXPECT_EQ(tk::GetText(N().crystal), "11059200");
  EXPECT_NE(Message().find("晶振 11059200 Hz"), std::string::npos) << Message();
  EXPECT_EQ(tk::GetText(N().terminal), "") << "a new program's terminal starts empty";
  EXPECT_NE(tk::GetText(N().source), Examples()[5].source) << "not the example's source";
  Wait(50);
  tk::SetText(N().sendLine, "hi");
  Key(N().sendLine, kEnter);
  Wait(200);
  EXPECT_EQ(tk::GetText(N().terminal), "hi\r\n");
}

// The crystal field used to apply every keystroke: 1, 11, 110 … Hz on the
// way to 11059200, with the time recomputed from all past cycles.
TEST_F(DebuggerWindow, TheCrystalFieldAppliesAWholeValueAndTheTimeGoesOn) {
  Click(N().examples[0]);
  Wait(1000);
  const double before = TheBoard().seconds();
  tk::SetText(N().crystal, "");
  for (const char digit : std::string("12000000")) {
    Fake().press(Id(N().crystal), digit, std::u32string(1, static_cast<char32_t>(digit)), false);
    Fake().release(Id(N().crystal), digit, false);
    Wait(100);
    EXPECT_EQ(TheBoard().crystal(), 11059200) << "while typing";
  }
  Key(N().crystal, kEnter);
  EXPECT_EQ(TheBoard().crystal(), 12000000);
  EXPECT_NE(Message().find("晶振改为 12000000"), std::string::npos) << Message();
  EXPECT_NEAR(TheBoard().seconds(), before + 0.8, 0.1) << "the time goes on from where it was";

  // A value that is none says so once typing pauses, naming what was typed;
  // the right value then applies and the complaint goes.
  tk::SetText(N().crystal, "");
  Fake().press(Id(N().crystal), '1', U"1", false);
  Fake().release(Id(N().crystal), '1', false);
  Wait(kSettleMilliseconds + 50);
  EXPECT_NE(Message().find("“1”不对"), std::string::npos) << Message();
  EXPECT_EQ(TheBoard().crystal(), 12000000);
  tk::SetText(N().crystal, "11059200");
  Key(N().crystal, kEnter);
  EXPECT_EQ(TheBoard().crystal(), 11059200);
  EXPECT_EQ(Message().find("不对"), std::string::npos) << Message();
}

// C source pasted or loaded as HEX used to get only "not starting with :";
// named as a source, it opens in the editor.
TEST_F(DebuggerWindow, SourceCodeGivenForAHexFileSaysHowToBuildOne) {
  Fake().drop("blink.hex", "#include <reg52.h>\nvoid main(void) { P1 = 0; while (1); }\n");
  EXPECT_NE(Message().find("源程序"), std::string::npos) << Message();
  EXPECT_NE(Message().find("编译"), std::string::npos) << Message();
  EXPECT_FALSE(TheBoard().has_program());
  EXPECT_NE(Utf8FromGbk(tk::GetText(N().source)).find("左边"), std::string::npos) << "the buttons are on its left";
}

}  // namespace
}  // namespace board51

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
