// The board's window on Qt, offscreen, driven through its real widgets: the
// examples by their buttons, the keys held by the mouse and the keyboard, a
// program through the file dialog, a drop and a paste, and the window
// answering at once whatever the program does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <string>

#include "board51/board_window.h"
#include "board51/names.h"
#include "board51/program.h"
#include "hex_text.h"
#include "radixcore/gbk.h"
#include "seg7demo/decoding.h"
#include "tests/start_in_test.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace board51 {
namespace {

const Names& N() { return ControlNames(); }
QWidget* W(const ByteText& control) { return tk::testing::Widget(control); }

// The digit each display position shows, ' ' for none, '?' for no digit.
std::string DisplayShown() {
  std::string shown;
  for (int digit = 0; digit < 4; ++digit) {
    std::array<tk::Color, 8> lit{};
    bool any = false;
    for (int segment = 0; segment < 8; ++segment) {
      const bool on = tk::GetFillColor(SegmentLamp(digit * 8 + segment)) != seg7demo::kLampUnlit;
      lit[static_cast<std::size_t>(segment)] = on ? seg7demo::kLampLit : seg7demo::kLampUnlit;
      any = any || on;
    }
    char shownDigit = any ? '?' : ' ';
    for (int value = 0; value < 10 && any; ++value) {
      const auto colours = seg7demo::DecodeDisplay(seg7demo::DigitFont()[static_cast<std::size_t>(value)], "BF");
      if (std::equal(lit.begin(), lit.end(), colours.begin())) shownDigit = static_cast<char>('0' + value);
    }
    shown += shownDigit;
  }
  return shown;
}

std::string Status() { return Utf8FromGbk(tk::GetText(N().status)); }
bool StatusHas(const std::string& part) { return Status().find(part) != std::string::npos; }
// What the board has to say: why it stopped, what a load did.
std::string Message() { return Utf8FromGbk(tk::GetText(N().message)); }
bool MessageHas(const std::string& part) { return Message().find(part) != std::string::npos; }

class BoardWindowQt : public ::testing::Test {
 protected:
  void SetUp() override {
    StartInTest(ProgramDefinition());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 1000));
  }
  void TearDown() override {
    if (tk::testing::Window() != nullptr) tk::testing::CloseWindow();
  }
  void Click(const ByteText& button) { QTest::mouseClick(W(button), Qt::LeftButton); }
  void HoldKey(int key, int milliseconds) {
    QWidget* button = W(N().keys[static_cast<std::size_t>(key)]);
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::qWait(milliseconds);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  }
  QString WriteFile(const QString& name, const std::string& bytes) {
    const QString path = files_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  // The open-file dialog that 载入程序… opened.
  QFileDialog* OpenDialog() {
    Click(N().loadButton);
    QFileDialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
      }
      return dialog != nullptr;
    }, 2000));
    return dialog;
  }
  void Drop(const QString& path, QWidget* on) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &drop);
  }
  QTemporaryDir files_;
};

TEST_F(BoardWindowQt, Example2Shows1234AndExample4CountsHeldKeys) {
  Click(N().examples[1]);
  EXPECT_TRUE(QTest::qWaitFor([] { return DisplayShown() == "1234"; }, 2000)) << DisplayShown();

  Click(N().examples[3]);
  EXPECT_TRUE(QTest::qWaitFor([] { return DisplayShown() == "   0"; }, 2000)) << DisplayShown();
  for (int press = 0; press < 2; ++press) {
    HoldKey(0, 100);
    QTest::qWait(100);
  }
  EXPECT_TRUE(QTest::qWaitFor([] { return DisplayShown() == "   2"; }, 1000)) << DisplayShown();
  // The keyboard's 1 is K1 while the focus is on a button.
  W(N().runButton)->setFocus();
  QTest::keyPress(W(N().runButton), Qt::Key_1);
  QTest::qWait(100);
  QTest::keyRelease(W(N().runButton), Qt::Key_1);
  EXPECT_TRUE(QTest::qWaitFor([] { return DisplayShown() == "   3"; }, 1000)) << DisplayShown();
}

TEST_F(BoardWindowQt, Example5SaysHelloOnTheTerminal) {
  Click(N().examples[4]);
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GetText(N().terminal).find("Hello\r\n") != ByteText::npos; }, 3000));
}

TEST_F(BoardWindowQt, AProgramThroughTheDialogADropOrAPaste) {
  // Each program: MOV P1,#code ; SJMP $
  QFileDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->selectFile(WriteFile("p1.hex", HexText({0x75, 0x90, 0xFE, 0x80, 0xFE})));
  static_cast<QDialog*>(dialog)->accept();  // as its Open button does
  EXPECT_TRUE(QTest::qWaitFor([] { return MessageHas("已载入 p1.hex"); }, 1000)) << Message();
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GetFillColor(N().leds[0]) == seg7demo::kLampLit; }, 1000));

  Drop(WriteFile("p2.hex", HexText({0x75, 0x90, 0xFD, 0x80, 0xFE})), W(N().terminal));
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GetFillColor(N().leds[1]) == seg7demo::kLampLit; }, 1000))
      << Status();

  QGuiApplication::clipboard()->setText(QString::fromStdString(HexText({0x75, 0x90, 0xFB, 0x80, 0xFE})));
  W(N().stepButton)->setFocus();
  QTest::keyClick(W(N().stepButton), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GetFillColor(N().leds[2]) == seg7demo::kLampLit; }, 1000))
      << Status();
}

// The dialog opens in the folder of the program chosen last, and 重新载入
// loads the same file again as it is now, rebuilt.
TEST_F(BoardWindowQt, TheDialogKeepsItsFolderAndReloadReadsTheFileAgain) {
  QFileDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  const QString program = WriteFile("blink.hex", HexText({0x75, 0x90, 0xFE, 0x80, 0xFE}));
  dialog->selectFile(program);
  static_cast<QDialog*>(dialog)->accept();
  ASSERT_TRUE(QTest::qWaitFor([] { return tk::GetFillColor(N().leds[0]) == seg7demo::kLampLit; }, 1000)) << Message();

  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(files_.path()).canonicalPath());
  dialog->reject();

  WriteFile("blink.hex", HexText({0x75, 0x90, 0x7F, 0x80, 0xFE}));  // rebuilt: P1.7 instead of P1.0
  Click(N().reloadButton);
  EXPECT_TRUE(QTest::qWaitFor([] { return tk::GetFillColor(N().leds[7]) == seg7demo::kLampLit; }, 1000)) << Message();
  EXPECT_NE(tk::GetFillColor(N().leds[0]), seg7demo::kLampLit);
  EXPECT_TRUE(MessageHas("已载入 blink.hex")) << Message();
}

TEST_F(BoardWindowQt, TheWindowAnswersWithin100MsWhateverTheProgramDoes) {
  struct Row {
    const char* name;
    std::string file;
    const char* said;
  };
  const Row rows[] = {
      {"a bad file", ":0300000075E0\n", "失败"},
      {"the reserved opcode", HexText({0x00, 0x00, 0xA5}), "0xA5"},
  };
  // A runaway first: interrupts off and a jump to itself, at full speed.
  QTest::mouseClick(W(N().fullSpeed), Qt::LeftButton);
  Drop(WriteFile("runaway.hex", HexText({0xC2, 0xAF, 0x80, 0xFE})), W(N().status));
  ASSERT_TRUE(QTest::qWaitFor([] { return MessageHas("已载入 runaway.hex"); }, 2000)) << Message();
  QTest::qWait(300);
  Click(N().pauseButton);
  EXPECT_TRUE(QTest::qWaitFor([] { return StatusHas("已暂停"); }, 100)) << "a runaway: " << Status();
  Click(N().runButton);
  for (const Row& row : rows) {
    QTest::qWait(100);
    Drop(WriteFile("file.hex", row.file), W(N().source));
    EXPECT_TRUE(QTest::qWaitFor([&] { return MessageHas(row.said); }, 100)) << row.name << ": " << Message();
  }
}

}  // namespace
}  // namespace board51

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  tk::Initialise(argc, argv);
  return RUN_ALL_TESTS();
}
