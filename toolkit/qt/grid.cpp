#include "toolkit/qt/grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "toolkit/qt/key_codes.h"
#include "toolkit/qt/qt_text.h"

namespace tk::detail {
namespace {

Qt::Alignment AlignmentOf(Alignment alignment) {
  return (alignment == Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The scroll bar is as wide as the layouts leave room for, whatever the
// style's own width.
class GridScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;
  QSize sizeHint() const override { return {kGridScrollBarWidth, QScrollBar::sizeHint().height()}; }
};

// A cell's editor keeps every key it is given: none may reach the grid (it
// would move the cursor) or the window.
class CellEditor : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QLineEdit::keyPressEvent(event);
    event->accept();
  }
};

class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(Grid* grid, GridModel* model) : QStyledItemDelegate(grid), grid_(grid), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* editor = new CellEditor(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
    editor->setText(index.data(Qt::EditRole).toString());
    return editor;
  }
  // The cell as the style draws a plain item (its ground, its text inside
  // the style's margins) and the keyboard's cursor, read from the model
  // directly: the style's general item drawing, through a style option
  // filled from a dozen item roles, costs several times as much for a view
  // the program refreshes ten times a second. Text too long for its cell is
  // cut at the cell's edge.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int column = index.column();
    const GridModel::Look look = model_->lookAt(index.row(), column);
    const QColor ground = GridColours::groundOf(look.marks);
    if (ground.isValid()) {
      painter->fillRect(option.rect, ground);
    } else if (model_->isRowHeader(column)) {
      painter->fillRect(option.rect, option.palette.button());
    }
    if (look.text && !look.text->isEmpty()) {
      painter->setPen(look.marks & kCellChanged ? GridColours::changedText() : option.palette.color(QPalette::Text));
      painter->drawText(option.rect.adjusted(kCellMargin, 0, -kCellMargin, 0),
                        static_cast<int>(model_->alignmentOf(column)) | Qt::TextSingleLine, *look.text);
    }
    // The keyboard's cursor shows whenever the grid has the focus, however
    // it came (the style draws focus frames only after a Tab).
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }

  // What the user is typing stays as typed while the program rewrites the
  // cell (a running board refreshes its views ten times a second).
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  // The text typed goes to the program, which writes the cell itself.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    grid_->deliverEdit(index, static_cast<QLineEdit*>(editor)->text());
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && !grid_->openingEditor()) grid_->editorKeyPressed(key->key());
        break;
      }
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool result = QStyledItemDelegate::eventFilter(object, event);
        if (!key->isAutoRepeat() && !grid_->editorKeyReleased(key->key())) {
          // The key that opened the editor was the grid's: so is its release.
          Deliver({.kind = InputKind::KeyUp,
                   .control = grid_->controlId(),
                   .phase = Phase::AfterControl,
                   .keyCode = KeyCodeOf(*key),
                   .modifiers = ModifierBitsOf(*key)});
        }
        return result;
      }
      case QEvent::FocusOut: {
        // Another program's window or a context menu taking the focus for a
        // while is no leaving the cell: the edit goes on.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
          grid_->followFocus(reason == Qt::PopupFocusReason);
          return false;
        }
        const bool result = QStyledItemDelegate::eventFilter(object, event);
        grid_->followFocus(false);
        return result;
      }
      case QEvent::FocusIn: {
        const bool result = QStyledItemDelegate::eventFilter(object, event);
        grid_->followFocus(static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason);
        return result;
      }
      default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  Grid* grid_;
  GridModel* model_;
  // Two pixels each side, as the page draws them: a byte's two hex digits
  // fit the 18 px columns of the memory views.
  static constexpr int kCellMargin = 2;
};

}  // namespace

QColor GridColours::groundOf(int marks) {
  if (marks & kCellCurrent) return currentGround();
  if (marks & kCellFlagged) return flaggedGround();
  if (marks & kCellShaded) return shadedGround();
  return {};
}

// ---------------------------------------------------------------- the model

GridModel::GridModel(const std::vector<GridColumn>& columns, int rows, QObject* parent)
    : QAbstractTableModel(parent), cells_(static_cast<std::size_t>(std::max(rows, 0))) {
  for (const GridColumn& column : columns) {
    if (column.rowHeader && rowHeaderColumn_ < 0) rowHeaderColumn_ = static_cast<int>(columns_.size());
    columns_.push_back({.caption = ToQString(column.caption),
                        .alignment = AlignmentOf(column.alignment),
                        .rowHeader = column.rowHeader,
                        .editable = column.editable && !column.rowHeader});
  }
}

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const GridModel::Cell* GridModel::cellAt(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
  const std::vector<Cell>& cells = cells_[static_cast<std::size_t>(row)];
  return cells.empty() ? nullptr : &cells[static_cast<std::size_t>(column)];
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const Cell* cell = cellAt(index.row(), index.column());
      return cell ? cell->text : QString();
    }
    case Qt::AccessibleTextRole: {
      // Empty: a screen reader says the cell's text.
      const Cell* cell = cellAt(index.row(), index.column());
      return cell && !cell->description.isEmpty() ? QVariant(cell->description) : QVariant();
    }
    case Qt::TextAlignmentRole:
      return static_cast<int>(columns_[static_cast<std::size_t>(index.column())].alignment);
    case Qt::BackgroundRole: {
      const Cell* cell = cellAt(index.row(), index.column());
      const QColor ground = GridColours::groundOf(cell ? cell->marks : 0);
      return ground.isValid() ? QVariant(ground) : QVariant();
    }
    case Qt::ForegroundRole: {
      const Cell* cell = cellAt(index.row(), index.column());
      return cell && (cell->marks & kCellChanged) ? QVariant(GridColours::changedText()) : QVariant();
    }
    default:
      return {};
  }
}

// The captions head the columns; a row is headed by its cell in the column
// that names the rows, which is what a screen reader says of it.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    const Column& column = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return column.caption;
    if (role == Qt::TextAlignmentRole) return static_cast<int>(column.alignment);
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  const Cell* cell = rowHeaderColumn_ >= 0 ? cellAt(section, rowHeaderColumn_) : nullptr;
  return cell ? cell->text : QString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable_ && columns_[static_cast<std::size_t>(index.column())].editable) flags |= Qt::ItemIsEditable;
  return flags;
}

GridModel::Look GridModel::lookAt(int row, int column) const {
  const Cell* cell = cellAt(row, column);
  return cell ? Look{&cell->text, cell->marks} : Look{};
}

Qt::Alignment GridModel::alignmentOf(int column) const {
  return column >= 0 && column < columnCount() ? columns_[static_cast<std::size_t>(column)].alignment
                                               : Qt::AlignLeft | Qt::AlignVCenter;
}

bool GridModel::isRowHeader(int column) const {
  return column >= 0 && column < columnCount() && columns_[static_cast<std::size_t>(column)].rowHeader;
}

void GridModel::setRows(int rows) {
  rows = std::max(rows, 0);
  const int now = rowCount();
  if (rows < now) {
    beginRemoveRows({}, rows, now - 1);
    cells_.resize(static_cast<std::size_t>(rows));
    endRemoveRows();
  } else if (rows > now) {
    beginInsertRows({}, now, rows - 1);
    cells_.resize(static_cast<std::size_t>(rows));
    endInsertRows();
  }
}

// One cell changed: the view repaints that cell if it shows, and nothing
// else is laid out again.
void GridModel::setCell(int row, int column, const QString& text, int marks, const QString& description) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  std::vector<Cell>& cells = cells_[static_cast<std::size_t>(row)];
  if (cells.empty()) cells.resize(columns_.size());
  cells[static_cast<std::size_t>(column)] = {.text = text, .description = description, .marks = marks};
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed);
  if (column == rowHeaderColumn_) emit headerDataChanged(Qt::Vertical, row, row);
}

// ---------------------------------------------------------------- the view

Grid::Grid(ControlId control, const Control& row, QWidget* parent)
    : ControlWidget<QTableView>(control, parent),
      model_(new GridModel(row.columns, row.rows, this)),
      rowHeight_(std::max(row.rowHeight, 1)),
      rowsInView_(GridRowsInView(row)) {
  const ProgramChange program(*this);
  setModel(model_);
  setItemDelegate(new GridDelegate(this, model_));
  // The border the layouts count is one pixel all round, as the style in
  // use draws a field's; a style drawing more gets a plain line.
  if (frameWidth() != 1) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  }
  setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The keyboard's cursor is the focus frame round the current cell; no
  // selection colour hides the marks' grounds.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);

  QHeaderView* rowsHeader = verticalHeader();
  rowsHeader->hide();
  rowsHeader->setMinimumSectionSize(1);
  rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
  rowsHeader->setDefaultSectionSize(rowHeight_);

  QHeaderView* captions = horizontalHeader();
  captions->setMinimumSectionSize(1);
  captions->setSectionResizeMode(QHeaderView::Fixed);
  captions->setStretchLastSection(false);
  captions->setSectionsClickable(false);
  captions->setSectionsMovable(false);
  captions->setHighlightSections(false);
  captions->setFixedHeight(rowHeight_);
  for (std::size_t column = 0; column < row.columns.size(); ++column) {
    captions->resizeSection(static_cast<int>(column), std::max(row.columns[column].width, 0));
  }
  // Clicks on the captions are clicks on the grid.
  captions->viewport()->installEventFilter(this);

  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { scrolledTo(value); });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    Deliver({.kind = InputKind::Clicked, .control = controlId(), .x = index.column(), .y = index.row()});
  });
  applyScrollRange();
}

// An editor still holding the focus as the window goes (the platform may
// deactivate the window only later) loses it while it is destroyed, after
// this view: that must end no edit.
Grid::~Grid() {
  for (QObject* child : viewport()->children()) child->removeEventFilter(itemDelegate());
}

int Grid::lastTop() const { return std::max(model_->rowCount() - rowsInView_, 0); }

// Whole rows, as many in all as the core counts: the range is the core's,
// whatever the view's own reckoning (it has none while the window is still
// hidden).
void Grid::applyScrollRange() {
  const ProgramChange program(*this);
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, lastTop());
  bar->setSingleStep(1);
  bar->setPageStep(rowsInView_);
  top_ = std::clamp(top_, 0, lastTop());
  bar->setValue(top_);
}

void Grid::scrolledTo(int value) {
  if (programChanges_ > 0) return;
  top_ = value;
  if (deferScrolled_) {
    pendingScrolled_ = true;
    return;
  }
  Deliver({.kind = InputKind::Scrolled, .control = controlId(), .y = value});
}

void Grid::updateGeometries() {
  const ProgramChange program(*this);
  QTableView::updateGeometries();
  applyScrollRange();
}

void Grid::setRows(int rows) {
  const ProgramChange program(*this);
  model_->setRows(rows);
  applyScrollRange();
}

void Grid::setCell(int row, int column, const QString& text, int marks, const QString& description) {
  model_->setCell(row, column, text, marks, description);
}

void Grid::setTop(int row) {
  top_ = row;
  applyScrollRange();
}

void Grid::setCurrent(int row, int column) {
  const ProgramChange program(*this);
  const QModelIndex index = row >= 0 ? model_->index(row, column) : QModelIndex();
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // The core has already put the top where the cell shows.
  applyScrollRange();
}

void Grid::setEditable(bool editable) {
  model_->setEditable(editable);
  if (editable || state() != QAbstractItemView::EditingState) return;
  // An edit under way is dropped, its text with it.
  if (QWidget* editor = indexWidget(currentIndex())) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void Grid::deliverEdit(const QModelIndex& index, const QString& text) {
  if (!index.isValid()) return;
  Deliver({.kind = InputKind::CellEdited,
           .control = controlId(),
           .x = index.column(),
           .y = index.row(),
           .text = ToUtf8(text)});
}

void Grid::editorKeyPressed(int key) { editorKeys_.insert(key); }

bool Grid::editorKeyReleased(int key) { return editorKeys_.remove(key); }

// The grid holds the focus while it or its cell editor does: the focus
// moving between the two is no change to the program.
void Grid::followFocus(bool fromPopup) {
  const QWidget* focus = QApplication::focusWidget();
  const bool inside = focus && (focus == this || isAncestorOf(focus));
  if (inside == focused_) return;
  focused_ = inside;
  Deliver({.kind = inside ? InputKind::FocusIn : InputKind::FocusOut,
           .control = controlId(),
           .phase = Phase::AfterControl,
           .fromPopup = fromPopup});
}

bool Grid::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      const bool result = QTableView::event(event);
      followFocus(static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason);
      return result;
    }
    case QEvent::KeyRelease: {
      // A key pressed in the editor and let go once it closed was the
      // editor's alone.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat() && editorKeys_.remove(key->key())) return QTableView::event(event);
      break;
    }
    default:
      break;
  }
  return ControlWidget<QTableView>::event(event);
}

bool Grid::viewportEvent(QEvent* event) {
  if (!IsMouseButtonEvent(event)) return QTableView::viewportEvent(event);
  return RouteMouseEvent(controlId(), this, viewport(), event, [this](QEvent* e) {
    // Below the rows in view there is no cell to click.
    const auto* mouse = static_cast<QMouseEvent*>(e);
    if (mouse->position().y() >= rowsInView_ * rowHeight_) return true;
    return QTableView::viewportEvent(e);
  });
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport() && IsMouseButtonEvent(event)) {
    return RouteMouseEvent(controlId(), this, horizontalHeader()->viewport(), event, [](QEvent*) { return true; });
  }
  return QTableView::eventFilter(watched, event);
}

void Grid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool choose = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if (choose && held == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
    event->accept();
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
      Deliver({.kind = InputKind::Clicked, .control = controlId(), .x = current.column(), .y = current.row()});
    }
    return;
  }
  // A printable key may open the editor, which then types it.
  openingEditor_ = true;
  QTableView::keyPressEvent(event);
  openingEditor_ = false;
}

// Tab and Shift+Tab, which end an edit and open the next, go through the
// cells that take typing.
bool Grid::nextEditable(int& row, int& column, int step) const {
  const int columns = model_->columnCount();
  const int cells = model_->rowCount() * columns;
  for (int at = row * columns + column + step; at >= 0 && at < cells; at += step) {
    if (model_->flags(model_->index(at / columns, at % columns)) & Qt::ItemIsEditable) {
      row = at / columns;
      column = at % columns;
      return true;
    }
  }
  return false;
}

// Up and down a row, a page of the rows in view, to the first and last
// row; left and right a column.
QModelIndex Grid::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = model_->rowCount();
  const int columns = model_->columnCount();
  if (rows == 0 || columns == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return model_->index(std::clamp(top_, 0, rows - 1), 0);
  int row = current.row();
  int column = current.column();
  switch (action) {
    case MoveUp: --row; break;
    case MoveDown: ++row; break;
    case MoveLeft: --column; break;
    case MoveRight: ++column; break;
    case MovePageUp: row -= rowsInView_; break;
    case MovePageDown: row += rowsInView_; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = rows - 1; break;
    case MoveNext:
      if (!nextEditable(row, column, 1)) return current;
      break;
    case MovePrevious:
      if (!nextEditable(row, column, -1)) return current;
      break;
  }
  return model_->index(std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1));
}

// The user's cursor move first, then the scrolling it caused.
void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  deferScrolled_ = true;
  pendingScrolled_ = false;
  QTableView::currentChanged(current, previous);
  deferScrolled_ = false;
  if (programChanges_ > 0) return;
  if (current.isValid()) {
    Deliver({.kind = InputKind::CurrentCell, .control = controlId(), .x = current.column(), .y = current.row()});
  }
  if (std::exchange(pendingScrolled_, false)) {
    Deliver({.kind = InputKind::Scrolled, .control = controlId(), .y = top_});
  }
}

// Exactly the rows in view show: a row cut off below them would show what
// the program has not filled.
void Grid::paintEvent(QPaintEvent* event) {
  const QRect rows(0, 0, viewport()->width(), rowsInView_ * rowHeight_);
  const QRegion shown = event->region().intersected(rows);
  if (shown.isEmpty()) return;
  QPaintEvent clipped(shown);
  QTableView::paintEvent(&clipped);
}

}  // namespace tk::detail
