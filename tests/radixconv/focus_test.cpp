// The start state, the caption prompts that follow the focus, where a click
// into a field leaves the caret, and what the decimal field does to its text
// when it loses the focus.
#include <QLineEdit>
#include <QTest>

#include <ostream>
#include <string>

#include "converter_fixture.h"

namespace radixconv {
namespace {

TEST_F(ConverterWindowTest, StartsUnconvertedWithTheDecimalPrompt) {
  EXPECT_EQ(Caption(), "请输入十进制数");
  EXPECT_TRUE(Field(Source::Decimal)->hasFocus());
  EXPECT_EQ(SelectedText(Source::Decimal), "10");
  EXPECT_EQ(Text(Source::Hex), "16");
  EXPECT_EQ(Text(Source::Binary), "10101010");
  EXPECT_EQ(LampPattern(), "--------");
}

TEST_F(ConverterWindowTest, CaptionAndSelectionFollowTheFocusedField) {
  struct Step {
    Source source;
    std::string caption, selected;
  };
  const Step steps[] = {
      {Source::Hex, "请输入十六进制数", "16"},
      {Source::Binary, "请输入二进制数", "10101010"},
      {Source::Decimal, "请输入十进制数", "10"},
      {Source::Binary, "请输入二进制数", "10101010"},
  };
  for (const Step& step : steps) {
    Focus(step.source);
    EXPECT_EQ(Caption(), step.caption);
    EXPECT_EQ(SelectedText(step.source), step.selected);
  }
}

// The focus-in selects the whole text, and the click that brought the focus
// then puts the caret where it landed: the next digit goes in beside the
// old text, as the web build does it in every engine.
struct ClickIntoCase {
  const char* name;
  Source from, into;
  bool atRightEnd;
  int caret;
  std::string caption, typed;
};

void PrintTo(const ClickIntoCase& row, std::ostream* out) { *out << row.name; }

const ClickIntoCase kClickIntoCases[] = {
    {"DecimalAtTheStart", Source::Hex, Source::Decimal, false, 0, "请输入十进制数", "510"},
    {"DecimalAtTheEnd", Source::Hex, Source::Decimal, true, 2, "请输入十进制数", "105"},
    {"HexAtTheStart", Source::Decimal, Source::Hex, false, 0, "请输入十六进制数", "516"},
};

class ClickInto : public ConverterWindowTest, public ::testing::WithParamInterface<ClickIntoCase> {};

TEST_P(ClickInto, PromptsAndPutsTheCaretWhereTheClickLands) {
  const ClickIntoCase& row = GetParam();
  Focus(row.from);
  QLineEdit* field = Field(row.into);
  const int x = row.atRightEnd ? field->width() - 3 : 3;
  QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(x, field->height() / 2));
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(Caption(), row.caption);
  EXPECT_EQ(SelectedText(row.into), "");
  EXPECT_EQ(field->cursorPosition(), row.caret);
  Type(row.into, "5");
  EXPECT_EQ(Text(row.into), row.typed);
}

INSTANTIATE_TEST_SUITE_P(RadixConverter, ClickInto, ::testing::ValuesIn(kClickIntoCases),
                         [](const ::testing::TestParamInfo<ClickIntoCase>& info) { return info.param.name; });

TEST_F(ConverterWindowTest, LeavingTheDecimalFieldNormalisesOnlyItsOwnText) {
  const QString thirtyNines(30, QChar('9'));
  struct Row {
    QString held;
    std::string left;
  };
  const Row rows[] = {
      {"007", "7"},
      {"0", ""},
      {"-0", ""},
      {" 42x", "42"},
      {"99999999999", "2147483647"},
      // Long runs saturate instead of wrapping around.
      {thirtyNines, "2147483647"},
      {"-" + thirtyNines, "-2147483648"},
      {"18446744073709551617", "2147483647"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.held.toStdString());
    Focus(Source::Decimal);  // selects the whole text, so the paste replaces it
    Paste(Source::Decimal, row.held);
    ASSERT_EQ(Text(Source::Decimal), row.held.toStdString());
    const std::string hex = Text(Source::Hex), binary = Text(Source::Binary);

    Focus(Source::Hex);

    EXPECT_EQ(Text(Source::Decimal), row.left);
    EXPECT_EQ(Text(Source::Hex), hex);
    EXPECT_EQ(Text(Source::Binary), binary);
  }
}

TEST_F(ConverterWindowTest, LeavingTheOtherFieldsKeepsTheirText) {
  Focus(Source::Hex);
  Paste(Source::Hex, "007");
  Focus(Source::Binary);
  EXPECT_EQ(Text(Source::Hex), "007");
  Paste(Source::Binary, "0010");
  Focus(Source::Decimal);
  EXPECT_EQ(Text(Source::Binary), "0010");
}

}  // namespace
}  // namespace radixconv
