#pragma once
// The window toolkit the programs are written against. A window is described
// as data (WindowLayout), built by LoadWindow, and its controls are reached
// by the names the layout gives them. Texts are GBK ByteText; colours are
// 0x00BBGGRR. Nothing of the underlying GUI library shows through here.
//
// Every program has one window at a time; the operations below act on the
// window LoadWindow built last. Naming a control the window does not have is
// a programming error and ends the program with a message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "radixcore/bytetext.h"
#include "toolkit/color.h"

namespace tk {

// The name that stands for the window itself in bindings and in
// GetText/SetText (the caption).
inline const ByteText kWindow;

// A FrameTimer ticks once for every frame the screen shows (60 a second
// where the platform says nothing else), for what moves with the picture.
// A Grid is a table of one-line text cells under column captions, which
// scrolls through as many rows as the program says it has; a TabBar shows
// one of its pages at a time, each page the controls that name it. A
// CodeBox is a multi-line box for a program's source: numbered lines,
// keywords coloured by its language, undo and redo, find (Ctrl+F), Tab to
// indent, and marks beside its lines (a build's errors, the line the
// program stands on, breakpoints).
enum class Kind {
  Label, EditBox, Button, CheckBox, Slider, PictureBox, ShapeBox, Timer, FrameTimer, Grid, TabBar, CodeBox
};
enum class ShapeKind { Rectangle, Ellipse, Circle };
enum class Alignment { Left, Centre };

// Edit box input modes. Integer and IntegerText drop every typed character
// of code 32 or more other than "-" and "0"-"9" (pasted text passes);
// Integer also rewrites its text on focus loss with NormaliseIntegerText.
enum class InputMode { Normal, Integer, IntegerText };

struct Font {
  ByteText face{};      // "" is the default GUI font; "宋体" is the Song face
  int height = 0;       // character height in pixels; 0 for the default size
  bool bold = false;
};

// A picture the program draws for a picture box, as a list of drawing steps
// in the picture's own pixel coordinates.
struct Point {
  int x = 0;
  int y = 0;
};

struct DrawStep {
  enum class Type { Line, Polyline, Rectangle, Ellipse, Polygon, Text };
  Type type = Type::Line;
  // Line: two points. Polyline and Polygon: the corners in order.
  // Rectangle and Ellipse: the top-left and bottom-right corners.
  // Text: the top-left corner of the text (for upward text, the bottom-left).
  std::vector<Point> points{};
  Color pen = kBlack;            // outline or text colour
  int penWidth = 1;
  Color fill = kDefaultColor;    // kDefaultColor: not filled
  ByteText text{};               // Text only
  int textHeight = 12;           // Text only, pixels
  bool bold = false;             // Text only
  bool upward = false;           // Text only: written bottom to top
};

struct Picture {
  int width = 0;
  int height = 0;
  Color background = kWhite;
  std::vector<DrawStep> steps{};
};

// A grid's column.
struct GridColumn {
  ByteText caption{};          // the column's header, what a screen reader names it by
  int width = 0;               // pixels
  Alignment alignment = Alignment::Left;
  // Its cells name their rows (an address, a register): shown and read as
  // the rows' headers.
  bool rowHeader = false;
  // The user may type a new text into its cells while the grid allows it
  // (SetGridEditable); the text typed arrives as CellEdited.
  bool editable = false;
};

// How a grid cell stands out; the marks add up. Changed: red text.
// Shaded: a pale yellow ground (a stack's bytes). Current: a pale blue ground
// (the line the program stands on). Flagged: a pale red ground (a
// breakpoint). Where grounds meet, Current wins over Flagged over Shaded.
enum CellMark : int { kCellPlain = 0, kCellChanged = 1, kCellShaded = 2, kCellCurrent = 4, kCellFlagged = 8 };

// The language a code box colours its text by: C, or the 8051's assembly.
enum class CodeLanguage { C, Assembly };

// The marks beside a code box's line; they add up. Error: a build found a
// fault there (a red ground and a red sign). Current: the program stands on
// it (a pale blue ground and an arrow). Breakpoint: a red dot.
enum LineMark : int { kLinePlain = 0, kLineError = 1, kLineCurrent = 2, kLineBreakpoint = 4 };

// A control's place in the window: x, y, width and height.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Control {
  Kind kind = Kind::Label;
  ByteText name{};
  int x = 0, y = 0, width = 0, height = 0;  // in the window's client area
  ByteText text{};                          // caption or initial text
  Font font{};
  Color textColor = kBlack;
  Color backColor = kDefaultColor;

  // Edit boxes
  bool multiLine = false;      // wraps at the box width, vertical scroll bar, Enter starts a line
  // Multi-line boxes: false keeps each line whole, with a horizontal scroll
  // bar where a line is wider than the box (code, whose lines must not break).
  bool wrap = true;
  // The user can read, select and copy the text, and not change it: typing
  // and pasting change nothing; the program's own writes still do.
  bool readOnly = false;
  Alignment alignment = Alignment::Left;
  InputMode inputMode = InputMode::Normal;

  // Sliders (horizontal)
  int minimum = 0, maximum = 100, position = 0;
  int tickInterval = 0;        // 0: no tick marks; otherwise marks below the channel
  int pageStep = 1, lineStep = 1;

  // Shape boxes: drawn with a 1 px solid black outline and `fill`.
  ShapeKind shape = ShapeKind::Rectangle;
  Color fill = kDefaultColor;

  // Picture boxes: shown at its own size, centred horizontally, flush top.
  std::shared_ptr<const Picture> picture{};

  // Timers: the period in milliseconds, 0 stopped. Timers are not visible.
  int period = 0;

  // Grids. The column captions take the top row; below them as many whole
  // rows as fit show at once (GridRowsInView), and a vertical scroll bar
  // kGridScrollBarWidth wide at the right goes through the rest: the
  // columns' widths leave room for it.
  std::vector<GridColumn> columns{};
  int rows = 0;                // rows in all
  int rowHeight = 16;          // pixels, the captions' row as well

  // Code boxes: what colours the text (SetCodeLanguage changes it).
  CodeLanguage language = CodeLanguage::C;

  // Tab bars: the captions of the pages, in order; page 0 shows first.
  std::vector<ByteText> pages{};

  // Any control but a timer: the tab bar and its page the control sits on;
  // it shows only while that page does. "" shows always.
  ByteText tabBar{};
  int page = 0;

  // The label whose text names this control for a screen reader (a field
  // named by the caption beside it); "" names it as its kind says.
  ByteText label{};

  // Where the control sits when the window shows its narrow arrangement.
  // Unused unless the layout has one (WindowLayout::narrowWidth). A grid
  // keeps its height there: the rows it shows are the same in both.
  Rect narrow{};
};

inline constexpr int kGridScrollBarWidth = 16;

// How many rows a grid shows at once: those that fit whole below the
// captions' row, inside a one-pixel border.
inline int GridRowsInView(const Control& grid) {
  const int inside = grid.height - 2 - grid.rowHeight;
  return grid.rowHeight > 0 && inside >= grid.rowHeight ? inside / grid.rowHeight : 1;
}

// A control of the given kind, name and place with every other setting at
// its default, for a layout table to adjust.
inline Control Placed(Kind kind, const ByteText& name, int x, int y, int width, int height,
                      const ByteText& text = {}) {
  Control control;
  control.kind = kind;
  control.name = name;
  control.x = x;
  control.y = y;
  control.width = width;
  control.height = height;
  control.text = text;
  return control;
}

struct WindowLayout {
  ByteText caption{};
  int outerWidth = 0;   // including the frame, as the layouts give sizes
  int outerHeight = 0;
  std::vector<Control> controls{};  // the first one gets the focus
  // Esc closes the window from wherever the focus is. A window that holds
  // the user's work says false: then Esc is only a key.
  bool escCloses = true;
  // A second arrangement for a screen too narrow for the window (a phone
  // held upright): the outer size, and each control at its `narrow` place.
  // The platform shows it where the window would otherwise have to shrink
  // past the scale at which a finger still hits its controls, or below 90 %,
  // where its small text is hard to read. 0: none.
  int narrowWidth = 0;
  int narrowHeight = 0;
};

enum class EventKind {
  Created,             // the window: all controls exist, the window is still hidden
  Clicked,             // buttons
  Tick,                // timers
  GotFocus,
  LeftButtonReleased,  // x, y, modifiers
  DoubleClick,         // x, y, modifiers; a double click also brings two releases
  KeyPressed,          // before the control sees the key; returning false cancels it
  KeyReleased,         // after the key took effect; once per physical release
  // x, y, modifiers: the left mouse button or a finger went down on the
  // control. Exactly one LeftButtonReleased to the same control follows,
  // wherever the button or finger comes up (or when the platform takes the
  // touch away), so that a control can be held down like a key.
  LeftButtonPressed,
  // The window: a file the user chose in the dialog of ChooseFile, or
  // dropped anywhere on the window; several come one event each. text: its name (without folders),
  // bytes: its contents. A file larger than kMaxFileBytes arrives cut to
  // kMaxFileBytes + 1 bytes: enough to see that it is too big.
  FileReceived,
  // The window: text pasted (Ctrl+V, or the platform's paste) while the
  // focus is on no box the user can type into. text: what was pasted.
  Pasted,
  // A grid: the user scrolled it (wheel, scroll bar, finger, keys); y: the
  // row now at the top. The program fills the rows now in view.
  Scrolled,
  // A grid: the user typed a new text into a cell and ended the edit with
  // Enter or by leaving the cell; x: the column, y: the row, text: what was
  // typed. The cell keeps what the program wrote until it writes again.
  CellEdited,
  // A code box: the user changed its text (typing, a paste, a cut, undo or
  // redo). The program's own SetText raises none. The change clears the
  // box's error marks first: they told of the text as it was.
  Changed,
  // The window: what SaveFile did. text: the name the file was saved under
  // (without folders); x: 0 saved, 1 it could not be written; y: 1 when it
  // went into the browser's own storage (a kept file, see GetKeptFiles), 0
  // when it was written as a file. Nothing comes when the user cancelled
  // the dialog.
  FileSaved,
};

inline constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;

// Key codes are platform-neutral: Enter 13, Esc 27, Backspace 8, Tab 9,
// Shift 16, Ctrl 17, Alt 18, Space 32, Page Up 33, Page Down 34, End 35,
// Home 36, arrows 37-40, Delete 46, digits 48-57 (also from the keypad),
// letters 65-90, F1-F12 112-123. Modifiers: 1 Ctrl, 2 Shift, 4 Alt.
//
// A grid's Clicked comes when the user chooses a cell: a click or tap on it,
// or Enter or Space while it is the current cell; x is its column, y its
// row. A code box's Clicked comes when the user clicks or taps the margin
// beside a line (its number, where a breakpoint's dot shows); y is the
// line, from 1. A tab bar's Clicked comes when the user has chosen another page,
// which already shows; x is the page. Keys on a grid move its current cell
// (arrows, Page Up and Down, Home and End); while a cell is being edited,
// its keys go to the edit alone.
struct EventArgs {
  int x = 0;
  int y = 0;
  int keyCode = 0;
  int modifiers = 0;
  ByteText text{};     // FileReceived: the file's name; Pasted: the text
  std::string bytes{}; // FileReceived: the file's contents, raw
  // Tick: when the tick was due, in milliseconds on a clock that never goes
  // back (the frame's own time for a FrameTimer). Only differences count.
  double time = 0;
};

// A handler bound to one control (or kWindow) and one event kind. Only the
// result of a KeyPressed handler counts: false cancels the key.
struct Binding {
  ByteText control;
  EventKind kind;
  std::function<bool(const EventArgs&)> handler;
};

Binding On(const ByteText& control, EventKind kind, std::function<void()> action);
Binding On(const ByteText& control, EventKind kind, std::function<void(const EventArgs&)> action);
Binding OnKeyPressed(const ByteText& control, std::function<bool(const EventArgs&)> filter);

// A whole program as one value: the window's layout and the handlers bound
// to it, the program's own initialisation (run before the window exists) and
// its exit routine (run once, after the window has closed). Either function
// may be empty.
struct Program {
  WindowLayout layout;
  std::vector<Binding> bindings;
  std::function<void()> initialise;
  std::function<void()> exitRoutine;
};

// Initialises the toolkit, runs the program's own initialisation, registers
// its exit routine and loads its window: the window is shown and waits for
// the event loop. Tests and benchmarks drive the window from here.
void Start(int& argc, char** argv, const Program& program);
// Start, then the event loop until the window closes: the whole of main.
int Run(int& argc, char** argv, const Program& program);

// Lifecycle
void Initialise(int& argc, char** argv);
void RegisterExitRoutine(std::function<void()> routine);
// Builds the window and its controls, raises Created while it is hidden,
// shows it centred on the screen and gives the focus to the first control,
// whose GotFocus handler runs then and once more after the window is shown.
void LoadWindow(const WindowLayout& layout, std::vector<Binding> bindings);
// Runs until the window is closed (close box, system menu or Esc where the
// layout lets Esc close it), then runs
// the exit routines once. Returns the program's exit status.
int RunEventLoop();

// Edit boxes, code boxes, and the window caption through kWindow. Writing
// raises no key event. A code box reads and writes as a multi-line box
// does ("\r\n" between lines); SetText starts it afresh: no marks, nothing
// to undo, the caret on line 1. GBK cannot hold every character the user may type or paste: those
// read back as "?".
ByteText GetText(const ByteText& control);
void SetText(const ByteText& control, const ByteText& text);
// Caret to the end (selection dropped), text inserted there, scrolled into view.
void AppendText(const ByteText& control, const ByteText& text);
// Selections count GBK bytes. Start -1 puts the caret at the end with length
// 0; other negatives count as 0. Length -1 selects the whole text.
void SetSelectionStart(const ByteText& control, int start);
void SetSelectionLength(const ByteText& control, int length);

Color GetFillColor(const ByteText& shapeBox);
void SetFillColor(const ByteText& shapeBox, Color color);
// The same with what a screen reader says of the lamp, for a lamp whose
// colour alone says little (a shade of a colour, say).
void SetFillColor(const ByteText& shapeBox, Color color, const ByteText& description);

bool GetChecked(const ByteText& checkBox);
// Ticks or clears the box as a click would, but raises no event.
void SetChecked(const ByteText& checkBox, bool checked);
int GetSliderPosition(const ByteText& slider);
// The thumb moves to the position, kept within the range; a range whose
// maximum is below its minimum counts as the minimum alone. Neither raises
// an event.
void SetSliderPosition(const ByteText& slider, int position);
void SetSliderRange(const ByteText& slider, int minimum, int maximum);

// Grids. Rows and columns count from 0. A cell the program has not written
// is empty; a write outside the rows or columns changes nothing. The
// description is what a screen reader says of the cell ("" says its text).
int GetGridRows(const ByteText& grid);
// Fewer rows drop what the cells beyond them held.
void SetGridRows(const ByteText& grid, int rows);
void SetGridCell(const ByteText& grid, int row, int column, const ByteText& text, int marks = kCellPlain,
                 const ByteText& description = {});
ByteText GetGridCell(const ByteText& grid, int row, int column);
int GetGridMarks(const ByteText& grid, int row, int column);
// The row at the top of the view; setting it scrolls, within
// 0 … rows - GridRowsInView, and raises no Scrolled.
int GetGridTop(const ByteText& grid);
void SetGridTop(const ByteText& grid, int row);
int GetGridRowsInView(const ByteText& grid);
// The current cell, where the keyboard's cursor is (row -1 while there is
// none); setting it scrolls it into view.
int GetGridCurrentRow(const ByteText& grid);
int GetGridCurrentColumn(const ByteText& grid);
void SetGridCurrent(const ByteText& grid, int row, int column);
// Whether the editable columns take typing now; a grid starts not editable,
// and an edit under way when it stops being so is dropped.
void SetGridEditable(const ByteText& grid, bool editable);

// Code boxes. Lines count from 1; marks may stand beside any line, also
// one the text does not reach (yet). The caret's line; setting it moves
// the caret to the line's start and scrolls it into view.
void SetCodeLanguage(const ByteText& codeBox, CodeLanguage language);
int GetLineMarks(const ByteText& codeBox, int line);
void SetLineMarks(const ByteText& codeBox, int line, int marks);
// Takes the given marks away from every line.
void ClearLineMarks(const ByteText& codeBox, int marks);
int GetCaretLine(const ByteText& codeBox);
void SetCaretLine(const ByteText& codeBox, int line);

// Tab bars: the page that shows. Setting it raises no event.
int GetTabPage(const ByteText& tabBar);
void SetTabPage(const ByteText& tabBar, int page);

// 0 stops and negatives count as 0; writing the current period changes
// nothing; another period restarts the count, first tick one period later.
int GetTimerPeriod(const ByteText& timer);
void SetTimerPeriod(const ByteText& timer, int milliseconds);

// A FrameTimer ticks while running; it starts stopped.
bool GetFrameTimerRunning(const ByteText& frameTimer);
void SetFrameTimerRunning(const ByteText& frameTimer, bool running);

// Opens the platform's own dialog for choosing a file to open, and returns
// at once. Each file chosen (the user may choose several at once) arrives as
// the window's FileReceived, in the order chosen; cancelling gives nothing. patterns: the names offered first, such as "*.hex *.ihx".
// Call it from a handler of the user's own input (a click): browsers open
// no dialog otherwise.
void ChooseFile(const ByteText& title, const ByteText& patterns);

// The files the user chose or dropped last, read again as they are now and
// delivered as FileReceived, as when they were chosen: the learner rebuilt
// a program and loads it again. Where the platform cannot read them again
// (a browser may not), or none was chosen yet, it opens the dialog of
// ChooseFile instead. Call it from a handler of the user's own input.
void ChooseFileAgain(const ByteText& title, const ByteText& patterns);

// Saves the bytes as a file, and returns at once; the outcome arrives as the
// window's FileSaved. On the desktop, the file of that name the user chose,
// dropped or saved last is written again where it is, without asking,
// unless `ask` says to or there is none: then the platform's save dialog
// asks where, offering the name. In the browser, which has no folders of
// the user's to write to, the file is kept in the browser's own storage
// under the name (a kept file, replacing the one of that name), and with
// `ask` it is downloaded instead (the browser may ask where). Call it from
// a handler of the user's own input.
void SaveFile(const ByteText& title, const ByteText& name, const std::string& bytes, bool ask);

// The files the user worked on with this program, kept across its runs,
// newest first: each file chosen in the dialog of ChooseFile, dropped, or
// saved by SaveFile joins them at the front, in place of the one of the
// same name. On the desktop they are the recent files, at most
// kMaxKeptFiles (the oldest name goes), read again from where they are on
// disk. In the browser their bytes are kept in the browser's storage for
// the site, across visits and offline, and as that is their only copy,
// none goes but by ForgetKeptFile: a file the storage has no room for is
// not kept (SaveFile then reports it unsaved).
inline constexpr int kMaxKeptFiles = 20;
std::vector<ByteText> GetKeptFiles();
// The kept file of that name delivered as FileReceived, read as it is now,
// as if chosen again (saved without asking, it goes back where it is).
// False, and the name dropped from the kept files, when it is gone.
bool OpenKeptFile(const ByteText& name);
// Drops the name from the kept files. In the browser its bytes go with it;
// on the desktop the file itself stays on disk.
void ForgetKeptFile(const ByteText& name);

// Outer height in the layout's pixels, frame included; position and width kept.
int GetWindowHeight();
void SetWindowHeight(int height);

// 1 to 3 switch on one of three colour schemes; other values switch it off.
void SetVisualStyle(int style);

}  // namespace tk
