// The window's life: creation, the focus at start, its frame figures,
// closing and the exit routines.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "test_window.h"

namespace toolkit_test {
namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  void TearDown() override { tk::testing::CloseWindow(); }
  Journal journal;
};

TEST_F(LifecycleTest, CreatedRunsWhileHiddenThenFocusGoesTwiceToFirstFocusableControl) {
  bool hiddenWhenCreated = false;
  auto bindings = JournalBindings(journal);
  bindings.push_back(tk::On(tk::kWindow, tk::EventKind::Created,
                            [&] { hiddenWhenCreated = !tk::testing::Window()->isVisible(); }));
  tk::LoadWindow(TestLayout(), bindings);

  EXPECT_TRUE(hiddenWhenCreated);
  ASSERT_GE(journal.entries.size(), 2u);
  EXPECT_EQ(journal.entries[0], "window:Created");
  EXPECT_EQ(journal.entries[1], "输入10:GotFocus");
  EXPECT_TRUE(tk::testing::Window()->isVisible());

  ASSERT_TRUE(WaitFor([&] { return journal.count("输入10:GotFocus") == 2; }));
  QTest::qWait(50);
  EXPECT_EQ(journal.count("输入10:GotFocus"), 2);
  EXPECT_EQ(QApplication::focusWidget(), W(FieldName()));

  // Later focus changes fire as usual.
  W(NotesName())->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(journal.count("找到的波特率:GotFocus"), 1);
}

TEST_F(LifecycleTest, WindowIsFixedCentredAndCountsANotionalFrame) {
  tk::LoadWindow(TestLayout(), {});
  QWidget* window = tk::testing::Window();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("测试窗口"));
  EXPECT_EQ(window->size(), QSize(394, 274));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window->geometry().topLeft(), available.topLeft() + QPoint((available.width() - 400) / 2 + 3,
                                                        (available.height() - 300) / 2 + 23));

  EXPECT_EQ(tk::GetWindowHeight(), 300);
  const QPoint position = window->pos();
  for (int height : {147, 350}) {
    tk::SetWindowHeight(height);
    EXPECT_EQ(tk::GetWindowHeight(), height);
    EXPECT_EQ(window->height(), height - 26);
    EXPECT_EQ(window->width(), 394);
    EXPECT_EQ(window->pos(), position);
  }
}

// A screen narrower than the window shows the layout's narrow arrangement,
// where it has one.
TEST_F(LifecycleTest, AScreenTooNarrowForTheWindowShowsItsNarrowArrangement) {
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  struct Row {
    const char* name;
    int outerWidth;
    int narrowWidth;
    QSize client;
    QRect label;
  };
  const Row rows[] = {
      {"the window fits", screen - 100, 206, QSize(screen - 106, 274), QRect(8, 8, 48, 24)},
      {"too wide", screen + 100, 206, QSize(200, 374), QRect(4, 100, 40, 20)},
      {"too wide, with no narrow arrangement", screen + 100, 0, QSize(screen + 94, 274), QRect(8, 8, 48, 24)},
  };
  for (const Row& row : rows) {
    tk::WindowLayout layout{.caption = "窄"_gbk, .outerWidth = row.outerWidth, .outerHeight = 300, .controls = {}};
    layout.narrowWidth = row.narrowWidth;
    layout.narrowHeight = 400;
    tk::Control label = tk::Placed(tk::Kind::Label, LabelName(), 8, 8, 48, 24, "P0="_gbk);
    label.narrow = {.x = 4, .y = 100, .width = 40, .height = 20};
    layout.controls.push_back(label);
    tk::LoadWindow(layout, {});
    EXPECT_EQ(tk::testing::Window()->size(), row.client) << row.name;
    EXPECT_EQ(W(LabelName())->geometry(), row.label) << row.name;
    tk::testing::CloseWindow();
  }
}

TEST_F(LifecycleTest, EscInAnEditBoxClosesTheWindowAndTheExitRoutineRunsOnce) {
  int exits = 0;
  tk::RegisterExitRoutine([&] { ++exits; });
  tk::LoadWindow(TestLayout(), JournalBindings(journal));
  bool closedByEsc = false;
  QTimer::singleShot(0, [&] {
    QTest::keyClick(W(FieldName()), Qt::Key_Escape);
    closedByEsc = !tk::testing::Window()->isVisible();
  });
  // Should Esc fail, the test fails instead of hanging; the guard goes with
  // the test, so that it cannot close a later test's window.
  QTimer guard;
  guard.setSingleShot(true);
  guard.callOnTimeout([] {
    if (QWidget* window = tk::testing::Window()) window->close();
  });
  guard.start(3000);

  EXPECT_EQ(tk::RunEventLoop(), 0);
  EXPECT_TRUE(closedByEsc);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(tk::testing::Window(), nullptr);
  tk::testing::CloseWindow();
  EXPECT_EQ(exits, 1);
}

TEST_F(LifecycleTest, ClosingWithoutTheLoopRunsTheExitRoutineOnceAndAllowsANewWindow) {
  int exits = 0;
  tk::RegisterExitRoutine([&] { ++exits; });
  tk::LoadWindow(TestLayout(), {});
  tk::testing::Window()->close();  // the close box
  EXPECT_EQ(tk::RunEventLoop(), 0);
  EXPECT_EQ(exits, 1);

  tk::LoadWindow(TestLayout(), {});
  EXPECT_EQ(tk::GetText(FieldName()), "10");
  tk::testing::CloseWindow();
  EXPECT_EQ(exits, 1);
}

// A screen reader and speech control name a control as it reads on screen;
// tests keep finding it by its layout name.
TEST_F(LifecycleTest, ControlsAreNamedAsTheyRead) {
  tk::LoadWindow(TestLayout(), {});
  const struct {
    ByteText name;
    QString heard;
  } rows[] = {
      {LabelName(), QStringLiteral("P0=")},
      {ButtonName(), QStringLiteral("单字扫描")},
      {FieldName(), QStringLiteral("输入10")},
      {NotesName(), tk::testing::ToQString(NotesName())},
      {LampName(), QStringLiteral("A1")},
      {SliderName(), tk::testing::ToQString(SliderName())},
  };
  for (const auto& row : rows) {
    QWidget* widget = W(row.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->objectName(), tk::testing::ToQString(row.name));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), row.heard) << row.heard.toStdString();
  }
  EXPECT_EQ(W(TimerName()), nullptr);
}

// Screen readers follow the display through each lamp's description; the
// announcement of each change is checked through AT-SPI on the real program,
// since the offscreen platform has no accessibility bridge to announce to.
TEST_F(LifecycleTest, LampsDescribeTheirFill) {
  tk::LoadWindow(TestLayout(), {});
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(W(LampName()));
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("无"));  // as the layout made it
  struct Row {
    const char* name;
    tk::Color fill;
    QString description;
  };
  const Row rows[] = {
      {"red", 255, QStringLiteral("红")},
      {"black", 0, QStringLiteral("黑")},
      {"no fill", tk::kDefaultColor, QStringLiteral("无")},
      {"green", tk::Rgb(0, 255, 0), QStringLiteral("00FF00")},
      {"blue", tk::Rgb(0, 0, 0x12), QStringLiteral("120000")},
  };
  for (const Row& row : rows) {
    tk::SetFillColor(LampName(), row.fill);
    EXPECT_EQ(accessible->text(QAccessible::Description), row.description) << row.name;
    EXPECT_EQ(accessible->text(QAccessible::Name), tk::testing::ToQString(LampName())) << row.name;
  }
}

using LifecycleDeathTest = LifecycleTest;

TEST_F(LifecycleDeathTest, NamingAControlTheWindowLacksEndsTheProgramWithItsName) {
  tk::LoadWindow(TestLayout(), {});
  EXPECT_DEATH(tk::GetText("不存在"_gbk), "no control named \"不存在\"");
  EXPECT_DEATH(tk::SetFillColor(FieldName(), 0), "\"输入10\" is an edit box, not a shape box");
  EXPECT_DEATH(tk::LoadWindow(TestLayout(), {tk::On("按钮9"_gbk, tk::EventKind::Clicked, [] {})}), "按钮9");
}

}  // namespace
}  // namespace toolkit_test
