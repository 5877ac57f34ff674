/*
 * Starts the display demo afresh for each test through StartInTest, and closes it afterwards if it
 * is still open. Gives the tests helpers that find widgets by control name, read the lit lamps as
 * one string, and feed Qt mouse and key events to the widgets. The mouse helpers send the whole
 * press and release sequence, so handlers see what a real mouse would give.
 */
#include "window_fixture.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include "seg7demo/decoding.h"
#include "seg7demo/names.h"
#include "seg7demo/program.h"
#include "tests/start_in_test.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace seg7demo::testing {

void DisplayWindowTest::SetUp() {
  StartInTest(ProgramDefinition());
  // The focus arrives once the shown window has been activated.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 1000));
}

void DisplayWindowTest::TearDown() {
  // Some tests close the window themselves, with Esc or CloseWindow.
  if (tk::testing::Window() != nullptr) tk::testing::CloseWindow();
}

QWidget* WidgetOf(const ByteText& control) {
  QWidget* widget = tk::testing::Widget(control);
  EXPECT_NE(widget, nullptr) << control;
  return widget;
}

std::string LitLamps() {
  std::string lit;
  for (const std::string& lamp : ControlNames().lamps) {
    // Any fill other than kLampLit counts as dark.
    if (tk::GetFillColor(lamp) != kLampLit) continue;
    if (!lit.empty()) lit += ' ';
    lit += lamp;
  }
  return lit;
}

void Click(const ByteText& control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton); }

void DoubleClick(QWidget* widget, QPoint pos) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void DoubleClickInWindow(QPoint pos) {
  QWidget* window = tk::testing::Window();
  QWidget* target = window->childAt(pos);
  // A point over no child belongs to the window itself. mapFrom turns window coordinates into the
  // target's coordinates.
  if (target == nullptr) target = window;
  DoubleClick(target, target->mapFrom(window, pos));
}

void ReleaseSliderAt(int position) {
  const ByteText& speedSlider = ControlNames().speedSlider;
  tk::testing::ReleaseSliderAt(speedSlider, position);
  auto* slider = qobject_cast<QAbstractSlider*>(WidgetOf(speedSlider));
  ASSERT_NE(slider, nullptr);
  // A click that missed the thumb would have paged the slider away from the position.
  ASSERT_EQ(slider->value(), position) << "the click on the thumb moved the slider";
}

void EnterCodes(const ByteText& p0, const ByteText& p2) {
  const Names& names = ControlNames();
  tk::SetText(names.segmentCode, p0);
  tk::SetText(names.selectCode, p2);
  // End changes neither field, but its release runs the same refresh that typing triggers.
  QTest::keyClick(WidgetOf(names.segmentCode), Qt::Key_End);
}

}  // namespace seg7demo::testing
