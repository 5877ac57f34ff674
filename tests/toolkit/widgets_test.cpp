// What the controls look like: lamps, pictures, fonts and colour schemes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollBar>
#include <QStyle>

#include "test_window.h"
#include "toolkit/qt/grid.h"

namespace toolkit_test {
namespace {

using WidgetsTest = WindowTest;

QImage Grab(QWidget* widget) { return widget->grab().toImage(); }

TEST_F(WidgetsTest, LampsReadBackTheirFillAndPaintIt) {
  for (tk::Color fill : {tk::Color{255}, tk::kBlack, tk::Color{0x00123456}, tk::kDefaultColor}) {
    tk::SetFillColor(LampName(), fill);
    EXPECT_EQ(tk::GetFillColor(LampName()), fill);
  }
  QWidget* lamp = W(LampName());
  const QPoint centre(lamp->width() / 2, lamp->height() / 2);
  const QColor background = lamp->palette().color(QPalette::Window);
  EXPECT_EQ(Grab(lamp).pixelColor(centre), background);
  EXPECT_LT(qGray(Grab(lamp).pixel(0, centre.y())), 100);  // the outline closes the ends
  tk::SetFillColor(LampName(), 255);
  EXPECT_EQ(Grab(lamp).pixelColor(centre), QColor(255, 0, 0));
  tk::SetFillColor(LampName(), tk::Rgb(0, 0, 255));
  EXPECT_EQ(Grab(lamp).pixelColor(centre), QColor(0, 0, 255));
}

TEST(PictureBox, ShowsItsPictureAtItsOwnSizeCentredAndFlushTop) {
  auto picture = std::make_shared<tk::Picture>();
  picture->width = 20;
  picture->height = 10;
  picture->background = tk::Rgb(255, 252, 248);
  tk::DrawStep box;
  box.type = tk::DrawStep::Type::Rectangle;
  box.points = {{2, 2}, {6, 6}};
  box.pen = tk::Rgb(0, 0, 255);
  box.fill = tk::Rgb(255, 255, 128);
  picture->steps.push_back(box);

  tk::WindowLayout layout;
  layout.outerWidth = 100;
  layout.outerHeight = 100;
  tk::Control control;
  control.kind = tk::Kind::PictureBox;
  control.name = "图片框1"_gbk;
  control.width = 40;
  control.height = 30;
  control.picture = picture;
  layout.controls.push_back(control);
  tk::LoadWindow(layout, {});

  const QImage shown = Grab(W(control.name));
  const int left = 10;
  EXPECT_EQ(shown.pixelColor(left, 0), QColor(255, 252, 248));
  EXPECT_EQ(shown.pixelColor(left + 19, 9), QColor(255, 252, 248));
  EXPECT_NE(shown.pixelColor(left - 1, 0), QColor(255, 252, 248));
  EXPECT_NE(shown.pixelColor(left + 20, 0), QColor(255, 252, 248));
  EXPECT_NE(shown.pixelColor(left, 10), QColor(255, 252, 248));
  // The rectangle spans its corners: outline on both, fill inside.
  EXPECT_EQ(shown.pixelColor(left + 2, 2), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(left + 6, 6), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(left + 4, 4), QColor(255, 255, 128));
  EXPECT_EQ(shown.pixelColor(left + 7, 7), QColor(255, 252, 248));
  tk::testing::CloseWindow();
}

TEST_F(WidgetsTest, TheSongFaceHasAChineseStandIn) {
  const QFontInfo label(W(LabelName())->font());
  EXPECT_TRUE(label.family().contains(QStringLiteral("UMing"))) << label.family().toStdString();
  EXPECT_EQ(label.pixelSize(), 29);
  EXPECT_TRUE(label.bold());

  const QFontInfo button(W(ButtonName())->font());
  EXPECT_TRUE(button.family().contains(QStringLiteral("UMing"))) << button.family().toStdString();
  EXPECT_EQ(button.pixelSize(), 12);
  EXPECT_FALSE(button.bold());
}

TEST_F(WidgetsTest, VisualStylesChangeTheButtonFaceAndKeepLayoutColours) {
  QWidget* window = tk::testing::Window();
  const QColor standard = QApplication::style()->standardPalette().color(QPalette::Window);
  std::vector<QColor> faces;
  for (int style : {1, 2, 3}) {
    tk::SetVisualStyle(style);
    faces.push_back(QApplication::palette().color(QPalette::Window));
    EXPECT_NE(faces.back(), standard);
    // Widgets take the new palette once the events of the change are handled.
    EXPECT_TRUE(WaitFor([&] { return window->palette().color(QPalette::Window) == faces.back(); }));
    EXPECT_EQ(W(FieldName())->palette().color(QPalette::Base), QColor(Qt::white));
  }
  EXPECT_NE(faces[0], faces[1]);
  EXPECT_NE(faces[1], faces[2]);
  tk::SetVisualStyle(0);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), standard);
}

// Code in a box that keeps its lines whole: a line wider than the box
// scrolls sideways instead of breaking.
TEST(MultiLineBox, KeepsLinesWholeWhereItDoesNotWrap) {
  for (const bool wrap : {true, false}) {
    tk::WindowLayout layout{.caption = "代码"_gbk, .outerWidth = 300, .outerHeight = 200, .controls = {}};
    tk::Control box = tk::Placed(tk::Kind::EditBox, NotesName(), 8, 8, 200, 120);
    box.multiLine = true;
    box.wrap = wrap;
    layout.controls.push_back(box);
    tk::LoadWindow(layout, {});
    tk::SetText(NotesName(), "0000 02 00 30  LJMP START        ; a line wider than the box\r\n0003 32  RETI"_gbk);
    auto* shown = qobject_cast<QPlainTextEdit*>(W(NotesName()));
    ASSERT_TRUE(WaitFor([&] { return shown->document()->documentLayout()->documentSize().height() > 0; }));
    const int lines = shown->document()->firstBlock().layout()->lineCount();
    EXPECT_EQ(lines == 1, !wrap) << "wrap " << wrap << ": " << lines << " lines";
    EXPECT_EQ(shown->horizontalScrollBar()->maximum() > 0, !wrap) << "wrap " << wrap;
    tk::testing::CloseWindow();
  }
}

using GridLookTest = GridTest;

bool IsChangedRed(QColor colour) { return colour.red() > 150 && colour.green() < 90 && colour.blue() < 90; }

TEST_F(GridLookTest, WholeRowsUnderCaptionsOfTheRowHeightBesideTheScrollBarTheLayoutsCount) {
  QTableView* grid = view();
  EXPECT_EQ(grid->horizontalHeader()->height(), 16);
  EXPECT_EQ(grid->rowHeight(0), 16);
  EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 48);
  EXPECT_EQ(grid->horizontalHeader()->sectionSize(2), 32);
  EXPECT_EQ(grid->verticalScrollBar()->width(), tk::kGridScrollBarWidth);
  EXPECT_EQ(grid->verticalScrollBar()->maximum(), 100 - kGridRowsInView);
  EXPECT_EQ(grid->frameWidth(), 1);
  // The sixth row would show its top seven pixels; the program has not
  // filled it, so nothing of it shows.
  const QImage shown = grid->viewport()->grab().toImage();
  const QColor ground = grid->palette().color(QPalette::Base);
  int inked = 0;
  for (int y = kGridRowsInView * 16; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) inked += shown.pixelColor(x, y) != ground;
  }
  EXPECT_EQ(shown.height(), kGridRowsInView * 16 + 7);
  EXPECT_EQ(inked, 0);
}

TEST_F(GridLookTest, MarksPaintTheirGroundsAndRedTextTheRowsHeaderTheButtonFace) {
  using tk::detail::GridColours;
  struct Row {
    const char* name;
    int column;
    int marks;
    QColor ground;
  };
  const QColor face = view()->palette().color(QPalette::Button);
  const Row rows[] = {
      {"plain", 1, tk::kCellPlain, Qt::white},
      {"the rows' header", 0, tk::kCellPlain, face},
      {"shaded", 1, tk::kCellShaded, GridColours::shadedGround()},
      {"flagged over shaded", 1, tk::kCellFlagged | tk::kCellShaded, GridColours::flaggedGround()},
      {"current over flagged", 2, tk::kCellCurrent | tk::kCellFlagged, GridColours::currentGround()},
      {"changed, current over all", 1, tk::kCellCurrent | tk::kCellFlagged | tk::kCellShaded | tk::kCellChanged,
       GridColours::currentGround()},
      {"changed in the rows' header", 0, tk::kCellChanged, face},
  };
  for (const Row& row : rows) {
    tk::SetGridCell(GridName(), 2, row.column, "88", row.marks);
    const QRect cell = view()->visualRect(view()->model()->index(2, row.column));
    const QImage shown = view()->viewport()->grab(cell).toImage();
    EXPECT_EQ(shown.pixelColor(1, 1).name(), row.ground.name()) << row.name;
    bool red = false;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) red = red || IsChangedRed(shown.pixelColor(x, y));
    }
    EXPECT_EQ(red, (row.marks & tk::kCellChanged) != 0) << row.name;
  }
  // The rows' header follows the visual style.
  tk::SetVisualStyle(2);
  EXPECT_TRUE(WaitFor([&] { return view()->palette().color(QPalette::Button) != face; }));
  const QRect header = view()->visualRect(view()->model()->index(2, 0));
  EXPECT_EQ(view()->viewport()->grab(header).toImage().pixelColor(1, 1).name(),
            view()->palette().color(QPalette::Button).name());
  tk::SetVisualStyle(0);
}

}  // namespace
}  // namespace toolkit_test
