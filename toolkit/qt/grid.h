#pragma once
// A grid: one-line text cells under column captions, scrolling whole rows
// through as many rows as the program says it has, a QTableView over a model
// that holds what the program wrote (only the rows written take memory: a
// grid may go through 64 KB of external RAM).
//
// The program's writes (rows, cells, the top row, the current cell) come
// back as nothing; the user's scrolling and moving come back as Scrolled and
// CurrentCell, a chosen cell as Clicked, and a finished edit as CellEdited,
// which leaves the cell as it was until the program writes it.

#include <QAbstractTableModel>
#include <QColor>
#include <QSet>
#include <QTableView>
#include <vector>

#include "toolkit/qt/control_events.h"

namespace tk::detail {

// The marks' looks, the same in every backend (the page's style sheet
// repeats them): changed text #C00000; grounds, where several meet the
// first of current #CCE4FF (pale blue), flagged #FFD4D4 (pale red), shaded
// #FFF4C2 (pale yellow). Each keeps black and the changed red readable.
struct GridColours {
  static QColor changedText() { return QColor(0xC0, 0x00, 0x00); }
  static QColor currentGround() { return QColor(0xCC, 0xE4, 0xFF); }
  static QColor flaggedGround() { return QColor(0xFF, 0xD4, 0xD4); }
  static QColor shadedGround() { return QColor(0xFF, 0xF4, 0xC2); }
  // The ground of a cell with these marks; invalid for none.
  static QColor groundOf(int marks);
};

class GridModel : public QAbstractTableModel {
 public:
  GridModel(const std::vector<GridColumn>& columns, int rows, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setRows(int rows);
  void setCell(int row, int column, const QString& text, int marks, const QString& description);
  void setEditable(bool editable) { editable_ = editable; }
  bool isRowHeader(int column) const;
  Qt::Alignment alignmentOf(int column) const;
  // What a cell shows, for painting it: its text (nullptr while unwritten)
  // and marks.
  struct Look {
    const QString* text = nullptr;
    int marks = 0;
  };
  Look lookAt(int row, int column) const;

 private:
  struct Column {
    QString caption;
    Qt::Alignment alignment;
    bool rowHeader = false;
    bool editable = false;
  };
  struct Cell {
    QString text;
    QString description;
    int marks = 0;
  };
  const Cell* cellAt(int row, int column) const;

  std::vector<Column> columns_;
  // Row by row; a row's cells exist once one of them has been written.
  std::vector<std::vector<Cell>> cells_;
  int rowHeaderColumn_ = -1;
  bool editable_ = false;
};

class Grid : public ControlWidget<QTableView> {
 public:
  Grid(ControlId control, const Control& row, QWidget* parent);
  ~Grid() override;
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;

  void setRows(int rows);
  void setCell(int row, int column, const QString& text, int marks, const QString& description);
  void setTop(int row);
  void setCurrent(int row, int column);
  void setEditable(bool editable);

  int rowsInView() const { return rowsInView_; }

  // For the cell editor's delegate (grid.cpp): the edit's end, and the
  // keys and focus changes of the editor.
  void deliverEdit(const QModelIndex& index, const QString& text);
  void editorKeyPressed(int key);
  bool editorKeyReleased(int key);  // false: the key was pressed on the grid itself
  void followFocus(bool fromPopup);
  bool openingEditor() const { return openingEditor_; }

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  // Typing into a cell that takes none is no search for a cell.
  void keyboardSearch(const QString&) override {}
  void updateGeometries() override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the program changes is no input: the scroll bar's and the cursor's
  // moves under it are not delivered.
  class ProgramChange {
   public:
    explicit ProgramChange(Grid& grid) : grid_(grid) { ++grid_.programChanges_; }
    ~ProgramChange() { --grid_.programChanges_; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

   private:
    Grid& grid_;
  };

  int lastTop() const;
  void applyScrollRange();
  void scrolledTo(int value);
  bool nextEditable(int& row, int& column, int step) const;

  GridModel* model_;
  int rowHeight_;
  int rowsInView_;
  int top_ = 0;  // the row at the top as the core knows it
  int programChanges_ = 0;
  bool deferScrolled_ = false;   // the cursor is moving: its scroll comes after it
  bool pendingScrolled_ = false;
  bool openingEditor_ = false;   // a key pressed on the grid is opening the editor
  bool focused_ = false;         // the grid or its editor holds the focus, as delivered
  QSet<int> editorKeys_;         // keys pressed in the editor, not yet released
};

}  // namespace tk::detail
