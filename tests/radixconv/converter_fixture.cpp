#include "converter_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "radixconv/fields.h"
#include "radixconv/names.h"
#include "radixconv/program.h"
#include "radixcore/gbk.h"
#include "tests/start_in_test.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace radixconv {

const ByteText& FieldName(Source source) {
  const Names& names = ControlNames();
  switch (source) {
    case Source::Decimal: return names.decimalField;
    case Source::Hex: return names.hexField;
    case Source::Binary: return names.binaryField;
  }
  return names.decimalField;
}

void ConverterWindowTest::SetUp() {
  StartInTest(ProgramDefinition());
  QWidget* window = tk::testing::Window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void ConverterWindowTest::TearDown() { tk::testing::CloseWindow(); }

QLineEdit* ConverterWindowTest::Field(Source source) {
  auto* field = qobject_cast<QLineEdit*>(tk::testing::Widget(FieldName(source)));
  EXPECT_NE(field, nullptr);
  return field;
}

void ConverterWindowTest::Focus(Source source) { Field(source)->setFocus(Qt::TabFocusReason); }

void ConverterWindowTest::ClickAtEnd(Source source) {
  QLineEdit* field = Field(source);
  QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 3, field->height() / 2));
}

void ConverterWindowTest::Type(Source source, const QString& keys) { QTest::keyClicks(Field(source), keys); }

void ConverterWindowTest::Press(Source source, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(Field(source), key, modifiers);
}

void ConverterWindowTest::Paste(Source source, const QString& text) {
  QApplication::clipboard()->setText(text);
  Press(source, Qt::Key_V, Qt::ControlModifier);
}

std::string ConverterWindowTest::Text(Source source) { return Utf8FromGbk(tk::GetText(FieldName(source))); }

std::string ConverterWindowTest::SelectedText(Source source) { return Field(source)->selectedText().toStdString(); }

std::string ConverterWindowTest::Caption() { return Utf8FromGbk(tk::GetText(tk::kWindow)); }

std::string ConverterWindowTest::LampPattern() {
  std::string pattern;
  for (int lamp = kBitLampCount; lamp >= 1; --lamp) {
    const tk::Color fill = tk::GetFillColor(ControlNames().bitLamps[static_cast<std::size_t>(lamp - 1)]);
    pattern += fill == kZeroBitColor ? 'R' : fill == kOtherBitColor ? 'B' : fill == tk::kDefaultColor ? '-' : '?';
  }
  return pattern;
}

}  // namespace radixconv
