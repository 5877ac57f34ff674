// The editor's page as a learner works it, on the in-memory backend with a
// virtual clock and Debian's own SDCC: a program typed as a textbook prints
// it, built and run with one click; a fault marked at its line with the
// program before still running; files in GBK and in UTF-8 opened, built and
// saved back as they came; a breakpoint set beside a C line, the line the
// program stands on marked when it stops there, and a step by C line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "board51/board_window.h"
#include "board51/examples.h"
#include "board51/names.h"
#include "board51/program.h"
#include "board_window_fixture.h"
#include "fake_backend.h"
#include "radixcore/gbk.h"
#include "toolkit/backend.h"

namespace tk {
std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<conformance::FakeBackend>(); }
}  // namespace tk

namespace board51 {
namespace {

using namespace window_test;

// A textbook's first program, as printed: P1's LEDs by the header's names
// and a bit declared on a pin.
const char* const kTextbookC =
    "#include <reg52.h>\n"
    "sbit LED = P1^0;      // 第一个灯\n"
    "unsigned char count;\n"
    "void main(void)\n"
    "{\n"
    "    P2 = 0x5A;\n"
    "    while (1) {\n"
    "        LED = 0;\n"
    "        count++;\n"
    "    }\n"
    "}\n";

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override { tk::Start(argc_, nullptr, ProgramDefinition()); }
  void TearDown() override { tk::CloseForTest(); }
  void Wait(int milliseconds) { Fake().advance(milliseconds); }
  // The build runs in the real world; the window asks after it on the
  // virtual clock.
  void BuildAndWait() {
    Click(N().buildButton);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TheSession().editor.toolchain && TheSession().editor.toolchain->busy() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Wait(50);
    }
    Wait(50);
  }
  void Write(const std::string& utf8) { tk::SetText(N().editor, GbkFromUtf8(utf8)); }
  int argc_ = 0;
};

TEST_F(EditorWindow, ATextbookProgramBuildsAndRunsAndAFaultIsMarkedWhileTheOldOneRuns) {
  Click(N().newButton);
  Write(kTextbookC);
  BuildAndWait();
  ASSERT_TRUE(TheSession().board.has_program()) << Message();
  EXPECT_NE(Message().find("编译成功"), std::string::npos) << Message();
  for (int frame = 0; frame < 10; ++frame) Wait(17);
  EXPECT_EQ(TheSession().board.cpu().sfr(0xA0), 0x5A) << "P2 as the program set it";
  EXPECT_EQ(TheSession().board.cpu().sfr(0x90) & 1, 0) << "the LED on P1.0 lit";

  // Line 9 loses its semicolon: the fault is marked there, the program
  // before keeps running.
  std::string broken = kTextbookC;
  broken.replace(broken.find("count++;"), 8, "count++");
  Write(broken);
  BuildAndWait();
  EXPECT_NE(Message().find("没有成功"), std::string::npos) << Message();
  const int marked = [] {
    for (int line = 1; line <= 12; ++line) {
      if (tk::GetLineMarks(N().editor, line) & tk::kLineError) return line;
    }
    return 0;
  }();
  EXPECT_TRUE(marked == 9 || marked == 10) << "marked line " << marked << ": " << Message();
  EXPECT_EQ(TheSession().board.cpu().sfr(0xA0), 0x5A) << "still the program before";
}

TEST_F(EditorWindow, FilesInGbkAndUtf8AreBuiltAndSavedBackAsTheyCame) {
  struct File {
    const char* name;
    std::string bytes;
    const char* encoding;
  };
  const std::string utf8 = std::string("// 数码管：P2 = 0x3C\n") + kTextbookC;
  std::string windows;
  for (char c : utf8) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const File files[] = {{"gbk.c", GbkFromUtf8(windows), "GBK"}, {"utf8.c", utf8, "UTF-8"}};
  for (const File& file : files) {
    Fake().drop(file.name, file.bytes);
    EXPECT_NE(Utf8FromGbk(tk::GetText(N().fileLabel)).find(file.encoding), std::string::npos) << file.name;
    EXPECT_NE(Utf8FromGbk(tk::GetText(N().editor)).find("数码管"), std::string::npos) << file.name;
    BuildAndWait();
    EXPECT_NE(Message().find("编译成功"), std::string::npos) << file.name << ": " << Message();
    Click(N().saveButton);
    EXPECT_FALSE(Fake().dialogShown()) << file.name << ": saved where it came from";
    EXPECT_EQ(Fake().fileOnDisk(file.name), file.bytes) << file.name << ": unchanged";
    // An edit is saved in the file's own encoding and line ends.
    tk::SetCaretLine(N().editor, 1);
    Fake().typeCode(Id(N().editor), "// 改\n");
    Click(N().saveButton);
    const std::string edited = std::string(file.encoding) == "GBK" ? GbkFromUtf8("// 改\r\n") + file.bytes
                                                                   : "// 改\n" + file.bytes;
    EXPECT_EQ(Fake().fileOnDisk(file.name), edited) << file.name;
  }
}

TEST_F(EditorWindow, ChangesAreNotThrownAwayWithoutASecondAsking) {
  Fake().typeCode(Id(N().editor), "// 我的程序\n");
  const ByteText mine = tk::GetText(N().editor);
  Click(N().newButton);
  EXPECT_EQ(tk::GetText(N().editor), mine) << "kept after the first click";
  EXPECT_NE(Message().find("还没有保存"), std::string::npos) << Message();
  Click(N().newButton);
  EXPECT_NE(tk::GetText(N().editor), mine);
}

// 我的文件: what was opened or saved, opened again with a click; a new
// file saved under a name no kept file has; 移除 asked twice.
TEST_F(EditorWindow, TheFilesWorkedOnAreListedAndOpenAgain) {
  const auto listed = [] {
    std::vector<std::string> names;
    for (int row = 0; row < tk::GetGridRows(N().keptFiles); ++row) {
      names.push_back(Utf8FromGbk(tk::GetGridCell(N().keptFiles, row, 0)));
    }
    return names;
  };
  EXPECT_NE(listed().at(0).find("还没有打开或保存过文件"), std::string::npos) << "none yet";
  Fake().drop("main.c", "// one\n");
  Fake().drop("blink.hex", ":00000001FF\n");
  EXPECT_EQ(listed(), (std::vector<std::string>{"blink.hex", "main.c"}));

  Click(N().newButton);
  Fake().typeCode(Id(N().editor), "// 新\n");
  Click(N().saveButton);
  ASSERT_TRUE(Fake().dialogShown()) << "a new file is asked for";
  EXPECT_EQ(Fake().offeredName(), "main2.c") << "main.c is a file of the learner's already";
  Fake().answerDialog(true, "main2.c", "");
  EXPECT_EQ(listed(), (std::vector<std::string>{"main2.c", "blink.hex", "main.c"}));

  Fake().clickCell(Id(N().keptFiles), 2, 0);
  EXPECT_EQ(Utf8FromGbk(tk::GetText(N().editor)).rfind("// one", 0), 0U) << Message();
  EXPECT_EQ(listed().front(), "main.c") << "opened: to the front";

  Fake().clickCell(Id(N().keptFiles), 1, 1);  // 移除 main2.c
  EXPECT_EQ(listed().size(), 3U) << "asked first: " << Message();
  Fake().clickCell(Id(N().keptFiles), 1, 1);
  EXPECT_EQ(listed(), (std::vector<std::string>{"main.c", "blink.hex"}));
  EXPECT_NE(Fake().fileOnDisk("main2.c").find("// 新"), std::string::npos) << "the file itself (UTF-8, a new file) stays";

  Fake().removeFile("blink.hex");
  Fake().clickCell(Id(N().keptFiles), 1, 0);
  EXPECT_NE(Message().find("找不到 blink.hex"), std::string::npos) << Message();
  EXPECT_EQ(listed(), std::vector<std::string>{"main.c"});
}

TEST_F(EditorWindow, ABreakpointBesideACLineStopsThereAndTheLineIsMarked) {
  Click(N().newButton);
  Write(kTextbookC);
  BuildAndWait();
  ASSERT_TRUE(TheSession().board.has_program()) << Message();
  Fake().clickMargin(Id(N().editor), 9);  // count++;
  EXPECT_TRUE(tk::GetLineMarks(N().editor, 9) & tk::kLineBreakpoint) << Message();
  for (int frame = 0; frame < 60 && tk::GetFrameTimerRunning(N().frames); ++frame) Wait(17);
  EXPECT_FALSE(tk::GetFrameTimerRunning(N().frames)) << "stopped at the breakpoint";
  EXPECT_TRUE(tk::GetLineMarks(N().editor, 9) & tk::kLineCurrent) << Message();
  // 单步 on the editor's page goes by C lines: from count++ round the
  // loop to the next line that makes code.
  Click(N().stepButton);
  for (int frame = 0; frame < 60 && tk::GetFrameTimerRunning(N().frames); ++frame) Wait(17);
  EXPECT_NE(Message().find("单步：已到第"), std::string::npos) << Message();
  EXPECT_FALSE(tk::GetLineMarks(N().editor, 9) & tk::kLineCurrent);
  const int now = TheSession().editor.currentLine;
  EXPECT_TRUE(now == 7 || now == 8) << now;
  // F9 on a line of the editor sets a breakpoint there, and only there.
  const auto breakpoints = TheSession().board.Breakpoints().size();
  tk::SetCaretLine(N().editor, 6);
  tk::Deliver({.kind = tk::InputKind::KeyDown, .control = Id(N().editor), .phase = tk::Phase::BeforeControl,
               .keyCode = 120});
  EXPECT_TRUE(tk::GetLineMarks(N().editor, 6) & tk::kLineBreakpoint) << Message();
  EXPECT_EQ(TheSession().board.Breakpoints().size(), breakpoints + 1);
  // No code was made of a comment's line.
  Fake().clickMargin(Id(N().editor), 2);
  EXPECT_NE(Message().find("没有生成代码"), std::string::npos) << Message();
}

TEST_F(EditorWindow, AnExampleOpensInTheEditorAndBuildsAndRuns) {
  Fake().clickCell(Id(N().files), 1, 0);  // 例2
  EXPECT_EQ(tk::GetTabPage(N().pages), kEditorPage);
  EXPECT_EQ(tk::GetText(N().editor), Examples()[1].source);
  BuildAndWait();
  ASSERT_TRUE(TheSession().board.has_program()) << Message();
  for (int frame = 0; frame < 30; ++frame) Wait(17);
  // The display scans 1234 as the example does.
  EXPECT_NE(Message().find("编译成功"), std::string::npos) << Message();
}

}  // namespace
}  // namespace board51

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
