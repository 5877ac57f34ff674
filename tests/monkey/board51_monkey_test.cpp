// Random users against the board: clicks, held keys, keys, pastes of random
// text and of random programs in Intel HEX, the settings flipped, the
// debugger's steps, breakpoints, watches and going back, the history's
// slider, frames out of turn. The lamps keep to their shades, the terminal,
// the status line and the messages to plain lines, the frames run exactly
// while the board does, a stopped board's views show where it stands, and no
// dialog is left in the way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <cstdio>

#include "board51/board_window.h"
#include "board51/names.h"
#include "board51/program.h"
#include "radixcore/gbk.h"
#include "random_events.h"
#include "seg7demo/decoding.h"
#include "tests/start_in_test.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace board51 {
namespace {

// Unlit, or red in one of its shades: full red, green and blue alike.
void ExpectShade(const ByteText& lamp) {
  const tk::Color fill = tk::GetFillColor(lamp);
  if (fill == seg7demo::kLampUnlit) return;
  EXPECT_EQ(fill & 0xFF, 0xFFu) << lamp << " has the colour " << fill;
  EXPECT_EQ(fill >> 8 & 0xFF, fill >> 16 & 0xFF) << lamp << " has the colour " << fill;
}

void ExpectPlainLines(const ByteText& box, bool oneLine) {
  const ByteText text = tk::GetText(box);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 || byte == '\t') continue;
    const bool lineBreak = !oneLine && byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    EXPECT_TRUE(lineBreak || (!oneLine && byte == '\n' && at > 0 && text[at - 1] == '\r'))
        << Utf8FromGbk(box) << " holds the byte " << static_cast<int>(byte) << " at " << at;
    if (!lineBreak) return;
  }
}

void CheckBoard(const monkey::Event&, const monkey::Outcome&) {
  // A click on 载入程序…, 打开… or 另存为… opens a dialog; the user closes it
  // again.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  }
  const Names& names = ControlNames();
  const Session* session = CurrentSession();
  ASSERT_NE(session, nullptr);
  for (int lamp = 0; lamp < kSegmentLamps; ++lamp) ExpectShade(SegmentLamp(lamp));
  for (const ByteText& led : names.leds) ExpectShade(led);
  EXPECT_EQ(tk::GetFrameTimerRunning(names.frames), session->running);
  EXPECT_FALSE(session->running && session->board.halted());
  EXPECT_FALSE(tk::GetText(names.status).empty());
  ExpectPlainLines(names.status, true);
  ExpectPlainLines(names.terminal, false);
  ExpectPlainLines(names.message, false);
  // A stopped board's registers show its PC.
  if (!session->running && session->board.has_program() && tk::GetTabPage(names.pages) == kDebugPage) {
    char pc[8];
    std::snprintf(pc, sizeof pc, "%04X", session->board.cpu().pc());
    EXPECT_EQ(tk::GetGridCell(names.registers, 12, 1), pc);
  }
  EXPECT_LE(session->board.HistoryBytes(), kHistoryBytes);
}

class BoardMonkeyRun : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    StartInTest(ProgramDefinition());
    ASSERT_TRUE(QTest::qWaitForWindowActive(tk::testing::Window()));
  }
  void TearDown() override { tk::testing::CloseWindow(); }
};

TEST_P(BoardMonkeyRun, TheBoardKeepsItsShapeWhateverTheUserDoes) {
  const Names& names = ControlNames();
  monkey::Targets targets{
      .buttons = {names.runButton, names.pauseButton, names.stepButton, names.resetButton, names.sendButton,
                  names.clearButton, names.stepOverButton, names.stepOutButton, names.runToButton,
                  names.breakpointButton, names.stepBackButton, names.runBackButton, names.reloadButton,
                  names.pasteButton, names.iramWatchButton, names.sfrWatchButton, names.xramGoButton,
                  names.newButton, names.openButton, names.saveButton, names.saveAsButton, names.buildButton},
      .checkBoxes = {names.fullSpeed, names.otherWiring, names.chip8052, names.history},
      .sliders = {names.timeSlider},
      .timers = {names.settle, names.buildTimer},
      .hugePasteLength = 100'000,
  };
  targets.checkBoxes.insert(targets.checkBoxes.end(), names.pinWatches.begin(), names.pinWatches.end());
  targets.checkBoxes.insert(targets.checkBoxes.end(), names.warnings.begin(), names.warnings.end());
  const monkey::BoardTargets board{.frameTimers = {names.frames}, .hexPastes = true};
  targets.buttons.insert(targets.buttons.end(), names.examples.begin(), names.examples.end());
  targets.buttons.insert(targets.buttons.end(), names.keys.begin(), names.keys.end());
  monkey::Run("board51", targets, board, GetParam(), monkey::EventCount(600), CheckBoard);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoardMonkeyRun, ::testing::ValuesIn(monkey::Seeds()), monkey::SeedName);

}  // namespace
}  // namespace board51
