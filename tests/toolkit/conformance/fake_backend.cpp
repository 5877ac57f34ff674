/*
 * Plays a native toolkit for the conformance tests, with every control held in memory and driven
 * by calls in place of a user. The core's calls set each control's state in a Native row indexed
 * by its control id. The test-side calls (press, paste, advance, answerDialog and others) change
 * that state as a user would and hand inputs to tk::Deliver. Box text is kept as UTF-32, so
 * selections and carets count characters, and store rebuilds the UTF-8 copy after every change.
 * Files live in an in-memory disk map, and timers run on a virtual millisecond clock that only
 * advance moves.
 */
#include "fake_backend.h"

#include <algorithm>
#include <cctype>
#include <iconv.h>
#include <stdexcept>
#include <utility>

namespace conformance {
namespace {

// UTF-8 and UTF-32 through the C library's iconv, which the toolkit's own
// GBK edge does not use: a fault there cannot hide itself here.
std::string Convert(const char* to, const char* from, const std::string& bytes) {
  iconv_t descriptor = iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  // Four bytes per input byte covers the worst growth, one UTF-8 byte becoming one four-byte
  // UTF-32 unit; UTF-32 to UTF-8 only shrinks, so a single iconv call always has room.
  std::string out(bytes.size() * 4 + 8, '\0');
  // POSIX iconv takes a non-const input pointer but only reads through it.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  // The whole input is converted in one call; an invalid or incomplete sequence returns -1, and
  // the function then throws rather than return partial text.
  const std::size_t result = iconv(descriptor, &in, &inLeft, &outAt, &outLeft);
  iconv_close(descriptor);
  if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv");
  // outLeft counts the unused bytes, so trimming them leaves exactly the output. For example, "é"
  // is 2 bytes, giving a 16-byte buffer; UTF-32LE writes 4 bytes, so outLeft is 12 and the result
  // is 4 bytes.
  out.resize(out.size() - outLeft);
  return out;
}

std::u32string FromUtf8(const std::string& utf8) {
  const std::string bytes = Convert("UTF-32LE", "UTF-8", utf8);
  // Each four output bytes become one char32_t, so the string holds one element per character.
  return std::u32string(reinterpret_cast<const char32_t*>(bytes.data()), bytes.size() / sizeof(char32_t));
}

std::string ToUtf8(const std::u32string& text) {
  return Convert("UTF-8", "UTF-32LE",
                 std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t)));
}

// The character index at a UTF-16 position.
int IndexAtUnit(const std::u32string& text, int unit) {
  // Sums UTF-16 units per character, where a character at or above U+10000 takes two. For "a😀b",
  // unit 3 gives index 2 ('b'). Unit 2, inside the pair, also gives 2, because units jumps from 1
  // to 3.
  int units = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (units >= unit) return static_cast<int>(at);
    units += text[at] >= 0x10000 ? 2 : 1;
  }
  // Positions at or past the end map to the text's length.
  return static_cast<int>(text.size());
}

}  // namespace

// Only the caption and client height are kept. Destroying first drops every control and the
// recorded focus.
void FakeBackend::CreateWindow(const std::string& caption, int, int clientHeight, int, int) {
  DestroyWindow();
  caption_ = caption;
  clientHeight_ = clientHeight;
}

void FakeBackend::CreateControl(tk::ControlId id, const tk::Control& row) {
  // Ids index controls_ directly, so the vector grows to the highest id; any gaps stay default
  // rows of kind Label.
  if (static_cast<std::size_t>(id) >= controls_.size()) controls_.resize(static_cast<std::size_t>(id) + 1);
  Native& native = control(id);
  native.kind = row.kind;
  native.inputMode = row.inputMode;
  native.readOnly = row.readOnly;
  native.width = row.width;
  native.height = row.height;
  native.slider = row.position;
  native.minimum = row.minimum;
  native.maximum = row.maximum;
  native.name = row.name;
  native.label = row.label;
  native.caption = row.text;
  native.pages = static_cast<int>(row.pages.size());
  native.rows = row.rows;
  // Taken from the core's own GridRowsInView so that paging, scrolling and shownCell agree with
  // the core's layout.
  native.rowsInView = tk::GridRowsInView(row);
  // The index matches the column's position, and editCell checks against it; a row-header column
  // never counts as editable.
  for (const tk::GridColumn& column : row.columns) native.editableColumns.push_back(column.editable && !column.rowHeader);
  native.language = row.language;
  // Only edit and code boxes get their text stored here, so Text returns "" for other kinds.
  if (row.kind == tk::Kind::EditBox || row.kind == tk::Kind::CodeBox) store(native, FromUtf8(row.text));
}

bool FakeBackend::TakesFocus(tk::ControlId id) {
  const tk::Kind kind = control(id).kind;
  return kind == tk::Kind::EditBox || kind == tk::Kind::CodeBox || kind == tk::Kind::Button || kind == tk::Kind::CheckBox ||
         kind == tk::Kind::Slider || kind == tk::Kind::Grid || kind == tk::Kind::TabBar;
}

void FakeBackend::SetFocus(tk::ControlId id) {
  focus_ = id;
  // Focus is always recorded, but FocusIn is delivered only while shown; ShowCentred delivers it
  // later.
  if (shown_) tk::Deliver({.kind = tk::InputKind::FocusIn, .control = id});
}

void FakeBackend::ShowCentred(int, int) {
  shown_ = true;
  // kWindowId stands for no focused control, so nothing is delivered for it.
  if (focus_ != tk::kWindowId) tk::Deliver({.kind = tk::InputKind::FocusIn, .control = focus_});
}

void FakeBackend::DestroyWindow() {
  controls_.clear();
  shown_ = false;
  focus_ = tk::kWindowId;
}

void FakeBackend::store(Native& box, std::u32string text) {
  // For other kinds text32 is left alone, so text is rebuilt from the old text32. For example,
  // SetText on a label leaves text as "".
  if (box.kind == tk::Kind::EditBox || box.kind == tk::Kind::CodeBox) box.text32 = std::move(text);
  box.text = ToUtf8(box.text32);
}

void FakeBackend::SetText(tk::ControlId id, const std::string& text) {
  Native& box = control(id);
  store(box, FromUtf8(text));
  // Setting text resets the caret to the start and drops undo, redo and line marks, so Ctrl+Z
  // afterwards finds nothing to undo.
  box.selectionFrom = box.selectionTo = 0;
  box.undo.clear();
  box.redo.clear();
  box.marks.clear();
}

void FakeBackend::SetLineMarks(tk::ControlId id, int line, int marks) {
  // The map holds only marked lines; removing an entry makes shownMarks fall back to kLinePlain.
  if (marks == tk::kLinePlain) {
    control(id).marks.erase(line);
  } else {
    control(id).marks[line] = marks;
  }
}

int FakeBackend::CaretLine(tk::ControlId id) {
  const Native& box = control(id);
  const auto caret = static_cast<std::size_t>(std::min<int>(box.selectionTo, static_cast<int>(box.text32.size())));
  return 1 + static_cast<int>(std::count(box.text32.begin(), box.text32.begin() + static_cast<long>(caret), U'\n'));
}

void FakeBackend::SetCaretLine(tk::ControlId id, int line) {
  Native& box = control(id);
  int at = 0;
  for (int seen = 1; seen < line && at < static_cast<int>(box.text32.size()); ++at) {
    if (box.text32[static_cast<std::size_t>(at)] == U'\n') ++seen;
  }
  // Past the last line: its start.
  if (at == static_cast<int>(box.text32.size())) {
    while (at > 0 && box.text32[static_cast<std::size_t>(at - 1)] != U'\n') --at;
  }
  // Anchor and caret collapse to one point, so nothing stays selected.
  box.selectionFrom = box.selectionTo = at;
}

void FakeBackend::editCode(tk::ControlId id, std::u32string text, int caret) {
  Native& box = control(id);
  // A read-only box or an unchanged text is no edit: no undo entry and no Edited input.
  if (box.readOnly || text == box.text32) return;
  // Undo keeps whole earlier texts, and any new edit discards the redo history.
  box.undo.push_back(box.text32);
  box.redo.clear();
  store(box, std::move(text));
  box.selectionFrom = box.selectionTo = caret;
  // Delivered after the state changes, so a handler calling Text sees the new text.
  tk::Deliver({.kind = tk::InputKind::Edited, .control = id});
}

void FakeBackend::typeCode(tk::ControlId id, const std::string& utf8) {
  Native& box = control(id);
  const std::u32string typed = FromUtf8(utf8);
  // The selection is normalised so a backwards one works, then replaced by the typed text; the
  // caret lands after the insertion.
  const auto from = static_cast<std::size_t>(std::min(box.selectionFrom, box.selectionTo));
  const auto to = static_cast<std::size_t>(std::max(box.selectionFrom, box.selectionTo));
  editCode(id, box.text32.substr(0, from) + typed + box.text32.substr(to), static_cast<int>(from + typed.size()));
}

void FakeBackend::pressInCode(tk::ControlId id, int keyCode, int modifiers) {
  const tk::Input input{.kind = tk::InputKind::KeyDown, .control = id, .phase = tk::Phase::BeforeControl,
                        .keyCode = keyCode, .modifiers = modifiers};
  // The core sees the key first; Cancel stops all handling here.
  if (tk::Deliver(input) == tk::Verdict::Cancel) return;
  Native& box = control(id);
  // Modifiers must match exactly, so Ctrl+Shift+Z does nothing here.
  constexpr int kCtrl = 1, kShift = 2;
  if (modifiers == kCtrl && (keyCode == 'Z' || keyCode == 'Y')) {
    // Undo and redo mirror each other: the current text is pushed onto the opposite stack before
    // the stored text replaces it, so the step can be reversed.
    auto& from = keyCode == 'Z' ? box.undo : box.redo;
    auto& to = keyCode == 'Z' ? box.redo : box.undo;
    if (from.empty() || box.readOnly) return;
    to.push_back(box.text32);
    store(box, from.back());
    from.pop_back();
    // After an undo or redo the caret goes to the start of the text.
    box.selectionFrom = box.selectionTo = 0;
    tk::Deliver({.kind = tk::InputKind::Edited, .control = id});
    return;
  }
  // Only key 9 edits beyond this point; plain typing goes through typeCode.
  if (keyCode != 9) return;
  const auto caret = static_cast<std::size_t>(box.selectionTo);
  // lineStart walks back to just after the previous newline, or to 0.
  std::size_t lineStart = caret;
  while (lineStart > 0 && box.text32[lineStart - 1] != U'\n') --lineStart;
  // Removes up to four leading spaces of the caret's line and moves the caret back by that count,
  // but not past the line start. For a line of six spaces with the caret at column 2, four spaces
  // go and the caret lands at the line start.
  if (modifiers == kShift) {
    std::size_t spaces = 0;
    while (spaces < 4 && lineStart + spaces < box.text32.size() && box.text32[lineStart + spaces] == U' ') ++spaces;
    std::u32string text = box.text32;
    text.erase(lineStart, spaces);
    editCode(id, text, static_cast<int>(caret - std::min(spaces, caret - lineStart)));
  } else if (modifiers == 0) {
    // Pads to the next multiple of four columns counted from the line start: column 6 gets 4 - 6 %
    // 4 = 2 spaces, reaching 8, while column 8 gets a full 4.
    const std::size_t spaces = 4 - (caret - lineStart) % 4;
    std::u32string text = box.text32;
    text.insert(caret, spaces, U' ');
    editCode(id, text, static_cast<int>(caret + spaces));
  }
}

void FakeBackend::clickMargin(tk::ControlId id, int line) {
  // The line travels in y. Marks change only if a handler calls SetLineMarks.
  tk::Deliver({.kind = tk::InputKind::Clicked, .control = id, .x = 0, .y = line});
}

int FakeBackend::shownMarks(tk::ControlId id, int line) {
  const auto& marks = control(id).marks;
  const auto found = marks.find(line);
  return found == marks.end() ? tk::kLinePlain : found->second;
}

// True when the whole word around the character is one of the language's keywords; a word is
// letters, digits, '_' and '.'.
bool FakeBackend::coloured(tk::ControlId id, int line, int column) {
  // A model of colouring: the keywords the contract cases use.
  static const std::vector<std::u32string> kC = {U"void", U"int", U"char", U"while", U"for", U"if", U"return",
                                                 U"unsigned", U"sbit", U"__sbit"};
  // This list is used for every language other than C.
  static const std::vector<std::u32string> kAssembly = {U"mov", U"MOV", U"sjmp", U"SJMP", U"ljmp", U"LJMP",
                                                        U"djnz", U"DJNZ", U"ORG", U".org", U"END"};
  const Native& box = control(id);
  std::size_t at = 0;
  // The same line walk as SetCaretLine; column counts from 1.
  for (int seen = 1; seen < line && at < box.text32.size(); ++at) {
    if (box.text32[at] == U'\n') ++seen;
  }
  at += static_cast<std::size_t>(column - 1);
  if (at >= box.text32.size()) return false;
  // Only ASCII letters and digits count, so any non-ASCII character ends a word.
  const auto isWord = [](char32_t c) { return c == U'_' || c == U'.' || (c < 128 && std::isalnum(static_cast<int>(c))); };
  std::size_t start = at, end = at;
  while (start > 0 && isWord(box.text32[start - 1])) --start;
  while (end < box.text32.size() && isWord(box.text32[end])) ++end;
  const std::u32string word = box.text32.substr(start, end - start);
  const auto& words = box.language == tk::CodeLanguage::C ? kC : kAssembly;
  return std::find(words.begin(), words.end(), word) != words.end();
}

void FakeBackend::AppendText(tk::ControlId id, const std::string& text) {
  Native& box = control(id);
  store(box, box.text32 + FromUtf8(text));
  // The caret moves to the end; the undo history and Edited are untouched.
  box.selectionFrom = box.selectionTo = static_cast<int>(box.text32.size());
}

void FakeBackend::Select(tk::ControlId id, int from, int to) {
  Native& box = control(id);
  // The core gives UTF-16 positions, which are turned into character indices, so a surrogate pair
  // counts as one character here.
  box.selectionFrom = IndexAtUnit(box.text32, from);
  box.selectionTo = IndexAtUnit(box.text32, to);
}

void FakeBackend::SetFill(tk::ControlId id, tk::Color fill, const std::string& description) {
  control(id).fill = fill;
  control(id).description = description;
}

void FakeBackend::StartTimer(tk::ControlId id, int period) {
  control(id).period = period;
  // due is absolute virtual time: with now 100 and period 250, the first tick falls at 350.
  control(id).due = now_ + period;
}

void FakeBackend::press(tk::ControlId id, int keyCode, const std::u32string& typed, bool autoRepeat) {
  const tk::Input input{.kind = tk::InputKind::KeyDown,
                        .control = id,
                        .phase = tk::Phase::BeforeControl,
                        .keyCode = keyCode,
                        .autoRepeat = autoRepeat};
  // A key for the window itself, or one the core cancels, goes no further.
  if (tk::Deliver(input) == tk::Verdict::Cancel || id == tk::kWindowId) return;
  Native& box = control(id);
  // Grid keys act only when the grid has rows; a page is the rows in view, at least 1.
  if (box.kind == tk::Kind::Grid && box.rows > 0) {
    const int page = std::max(box.rowsInView, 1);
    switch (keyCode) {
      // 13 and 32 activate the current cell as a Clicked, and only when a row is current.
      case 13:
      case 32:
        if (box.currentRow >= 0) {
          tk::Deliver({.kind = tk::InputKind::Clicked, .control = id, .x = box.currentColumn, .y = box.currentRow});
        }
        return;
      // 33 and 34 move a page up or down, 35 to the last row, 36 to the first, and 38 and 40 one
      // row.
      case 33: moveCurrent(box, id, box.currentRow - page); return;
      case 34: moveCurrent(box, id, box.currentRow + page); return;
      case 35: moveCurrent(box, id, box.rows - 1); return;
      case 36: moveCurrent(box, id, 0); return;
      case 38: moveCurrent(box, id, box.currentRow - 1); return;
      case 40: moveCurrent(box, id, box.currentRow + 1); return;
      default: return;
    }
  }
  // Only writable edit boxes take typed text; code boxes take it through typeCode.
  if (box.kind != tk::Kind::EditBox || box.readOnly) return;
  std::u32string kept;
  for (char32_t character : typed) {
    // Each character is filtered by the box's input mode; rejected ones are dropped and the rest
    // are inserted.
    if (tk::AcceptsTypedCharacter(box.inputMode, character)) kept += character;
  }
  // Typing replaces the selection, as in every edit box.
  const auto from = static_cast<std::size_t>(std::min(box.selectionFrom, box.selectionTo));
  const auto to = static_cast<std::size_t>(std::max(box.selectionFrom, box.selectionTo));
  // Typing here records no undo and delivers no Edited.
  store(box, box.text32.substr(0, from) + kept + box.text32.substr(to));
  box.selectionFrom = box.selectionTo = static_cast<int>(from + kept.size());
}

void FakeBackend::SetSliderRange(tk::ControlId id, int minimum, int maximum) {
  Native& slider = control(id);
  slider.minimum = minimum;
  slider.maximum = maximum;
  // The old position is clamped into the new range; std::clamp needs minimum not above maximum.
  slider.slider = std::clamp(slider.slider, minimum, maximum);
}

void FakeBackend::SetSliderPosition(tk::ControlId id, int position) {
  Native& slider = control(id);
  slider.slider = std::clamp(position, slider.minimum, slider.maximum);
}

void FakeBackend::SetGridRows(tk::ControlId id, int rows) {
  Native& grid = control(id);
  grid.rows = rows;
  // Cells in removed rows are erased, so a grid that shrinks and grows again shows empty rows, not
  // old text.
  std::erase_if(grid.cells, [rows](const auto& cell) { return cell.first.first >= rows; });
  // Keeps the view within the rows: with 10 rows and 4 in view, top is at most 6.
  grid.top = std::clamp(grid.top, 0, std::max(rows - grid.rowsInView, 0));
  // The current row drops to the last row; 0 rows give -1, meaning no current row.
  grid.currentRow = std::min(grid.currentRow, rows - 1);
}

void FakeBackend::SetGridCell(tk::ControlId id, int row, int column, const std::string& text, int,
                              const std::string& description) {
  // Marks are ignored. An empty description makes the heard text the shown text.
  control(id).cells[{row, column}] = {text, description.empty() ? text : description};
}

void FakeBackend::SetGridCurrent(tk::ControlId id, int row, int column) {
  control(id).currentRow = row;
  control(id).currentColumn = column;
}

// The cursor moves and the view follows it, as the user's scrolling does.
void FakeBackend::moveCurrent(Native& grid, tk::ControlId id, int row) {
  // press calls this only with rows > 0, so the range is valid; from row -1, Up gives -2, clamped
  // to 0.
  row = std::clamp(row, 0, grid.rows - 1);
  grid.currentRow = row;
  // CurrentCell is delivered before any Scrolled, so a handler sees the new cell first.
  tk::Deliver({.kind = tk::InputKind::CurrentCell, .control = id, .x = grid.currentColumn, .y = row});
  if (row < grid.top || row >= grid.top + grid.rowsInView) {
    // Scrolls as little as needed. Above the view, the row becomes the top; below it, the row
    // becomes the last in view. With top 0, 5 in view and row 7, the top becomes 3, showing rows 3
    // to 7.
    scrollGrid(id, row < grid.top ? row : row - grid.rowsInView + 1);
  }
}

void FakeBackend::release(tk::ControlId id, int keyCode, bool autoRepeat) {
  tk::Deliver({.kind = tk::InputKind::KeyUp,
               .control = id,
               .phase = tk::Phase::AfterControl,
               .keyCode = keyCode,
               .autoRepeat = autoRepeat});
}

void FakeBackend::doubleClick(tk::ControlId id, int x, int y) {
  // Delivered as a button-up, then the double click, then another button-up, all at the same
  // point.
  const tk::Input release{.kind = tk::InputKind::LeftButtonUp, .control = id, .x = x, .y = y};
  tk::Input doubled = release;
  doubled.kind = tk::InputKind::DoubleClick;
  tk::Deliver(release);
  tk::Deliver(doubled);
  tk::Deliver(release);
}

void FakeBackend::paste(tk::ControlId id, const std::string& text) {
  Native& box = control(id);
  // Replaces the whole text, not the selection. It ignores the input mode and read-only, and
  // delivers no Edited.
  store(box, FromUtf8(text));
  box.selectionFrom = box.selectionTo = static_cast<int>(box.text32.size());
}

void FakeBackend::pressButton(tk::ControlId id, int x, int y) {
  tk::Deliver({.kind = tk::InputKind::LeftButtonDown, .control = id, .x = x, .y = y});
}

// The release goes to the control pressed, as a native toolkit's mouse grab
// sends it; a button is activated only when released over itself.
void FakeBackend::releaseButton(tk::ControlId id, int x, int y) {
  tk::Deliver({.kind = tk::InputKind::LeftButtonUp, .control = id, .x = x, .y = y});
  // Coordinates are relative to the control; only a release inside its width and height activates
  // it.
  if (control(id).kind == tk::Kind::Button && x >= 0 && y >= 0 && x < control(id).width && y < control(id).height) {
    tk::Deliver({.kind = tk::InputKind::Clicked, .control = id});
  }
}

// Ctrl+V goes into a box the user can type into; anywhere else it is the
// window's paste.
void FakeBackend::pasteKey(tk::ControlId id, const std::string& text) {
  const tk::Input key{.kind = tk::InputKind::KeyDown, .control = id, .phase = tk::Phase::BeforeControl,
                      .keyCode = 'V', .modifiers = 1};
  if (tk::Deliver(key) == tk::Verdict::Cancel) return;
  // The window has no Native row, so it never takes the text itself.
  Native* box = id == tk::kWindowId ? nullptr : &control(id);
  if (box && box->kind == tk::Kind::EditBox && !box->readOnly) {
    const auto from = static_cast<std::size_t>(std::min(box->selectionFrom, box->selectionTo));
    const auto to = static_cast<std::size_t>(std::max(box->selectionFrom, box->selectionTo));
    const std::u32string pasted = FromUtf8(text);
    store(*box, box->text32.substr(0, from) + pasted + box->text32.substr(to));
    box->selectionFrom = box->selectionTo = static_cast<int>(from + pasted.size());
  } else {
    // Pasted carries only the text, with no control.
    tk::Deliver({.kind = tk::InputKind::Pasted, .text = text});
  }
  // KeyUp follows whether the box or the window took the paste, but not after a cancelled KeyDown.
  tk::Deliver({.kind = tk::InputKind::KeyUp, .control = id, .keyCode = 'V', .modifiers = 1});
}

void FakeBackend::answerDialog(bool chosen, const std::string& name, const std::string& bytes) {
  // The dialog closes whatever the answer.
  dialogShown_ = false;
  // exchange reads and clears saving_ in one step, so the next open dialog is not taken for a
  // save.
  if (std::exchange(saving_, false)) {
    // The name typed into a save dialog: the file written there.
    if (!chosen) return;
    // The bytes come from SaveFile, not from this call's bytes; the name is the one typed, which
    // may differ from offeredName_.
    disk_[name] = pendingSave_;
    keep(name);
    tk::Deliver({.kind = tk::InputKind::FileSaved, .x = 0, .text = name});
    return;
  }
  // A cancelled open dialog changes nothing.
  if (!chosen) return;
  disk_[name] = bytes;
  keep(name);
  // The choice replaces lastFiles_, so ChooseFileAgain repeats it.
  lastFiles_ = {{name, bytes}};
  tk::Deliver({.kind = tk::InputKind::FileReceived, .text = name, .bytes = bytes});
}

void FakeBackend::ChooseFileAgain(const std::string& title, const std::string& patterns) {
  // With no earlier choice, the dialog is shown instead.
  if (lastFiles_.empty()) {
    ChooseFile(title, patterns);
    return;
  }
  // The earlier files are delivered again with the bytes lastFiles_ holds now, which saves and
  // changeFile keep current.
  for (const auto& [name, bytes] : lastFiles_) {
    tk::Deliver({.kind = tk::InputKind::FileReceived, .text = name, .bytes = bytes});
  }
}

void FakeBackend::SaveFile(const std::string&, const std::string& name, const std::string& bytes, bool ask) {
  // A save without asking writes straight away only when the name is already on disk; otherwise a
  // dialog opens and holds the bytes until answerDialog.
  if (!ask && disk_.count(name) > 0) {
    disk_[name] = bytes;
    // Keeps lastFiles_ in step with the disk, so a later ChooseFileAgain delivers the saved bytes.
    for (auto& file : lastFiles_) {
      if (file.first == name) file.second = bytes;
    }
    keep(name);
    tk::Deliver({.kind = tk::InputKind::FileSaved, .x = 0, .text = name});
    return;
  }
  dialogShown_ = true;
  saving_ = true;
  pendingSave_ = bytes;
  offeredName_ = name;
}

void FakeBackend::keep(const std::string& name) {
  // Removing the name first moves it to the front with no duplicate; the oldest name is dropped
  // past kMaxKeptFiles.
  ForgetKeptFile(name);
  kept_.insert(kept_.begin(), name);
  if (kept_.size() > static_cast<std::size_t>(tk::kMaxKeptFiles)) kept_.pop_back();
}

bool FakeBackend::OpenKeptFile(const std::string& name) {
  const auto found = disk_.find(name);
  // A name that is not kept, or is gone from the disk (see removeFile), is forgotten and reports
  // false.
  if (std::find(kept_.begin(), kept_.end(), name) == kept_.end() || found == disk_.end()) {
    ForgetKeptFile(name);
    return false;
  }
  const std::string bytes = found->second;
  lastFiles_ = {{name, bytes}};
  keep(name);
  tk::Deliver({.kind = tk::InputKind::FileReceived, .text = name, .bytes = bytes});
  return true;
}

void FakeBackend::ForgetKeptFile(const std::string& name) {
  // Erase-remove drops every copy of the name.
  kept_.erase(std::remove(kept_.begin(), kept_.end(), name), kept_.end());
}

std::string FakeBackend::fileOnDisk(const std::string& name) {
  const auto found = disk_.find(name);
  return found == disk_.end() ? std::string() : found->second;
}

void FakeBackend::changeFile(const std::string& name, const std::string& bytes) {
  // Nothing is delivered and the kept list is unchanged; the application sees the new bytes only
  // when the file is opened again.
  disk_[name] = bytes;
  for (auto& file : lastFiles_) {
    if (file.first == name) file.second = bytes;
  }
}

void FakeBackend::answerDialogMany(const std::vector<std::pair<std::string, std::string>>& files) {
  dialogShown_ = false;
  // Every file is stored and kept before any FileReceived, so handlers see the complete disk; the
  // last file ends up newest in the kept list.
  lastFiles_ = files;
  for (const auto& [name, bytes] : files) {
    disk_[name] = bytes;
    keep(name);
  }
  for (const auto& [name, bytes] : files) tk::Deliver({.kind = tk::InputKind::FileReceived, .text = name, .bytes = bytes});
}

// A label's caption names what it labels; a control that shows its own
// text is named by it, any other by its layout name.
std::string FakeBackend::heardName(tk::ControlId id) {
  const Native& native = control(id);
  // An explicit label always wins.
  if (!native.label.empty()) return native.label;
  const bool showsText = native.kind == tk::Kind::Label || native.kind == tk::Kind::Button ||
                         native.kind == tk::Kind::CheckBox;
  return showsText && !native.caption.empty() ? native.caption : native.name;
}

void FakeBackend::scrollGrid(tk::ControlId id, int row) {
  Native& grid = control(id);
  // The same clamp as SetGridRows; Scrolled carries the new top. SetGridTop, unlike this, neither
  // clamps nor delivers.
  grid.top = std::clamp(row, 0, std::max(grid.rows - grid.rowsInView, 0));
  tk::Deliver({.kind = tk::InputKind::Scrolled, .control = id, .y = grid.top});
}

void FakeBackend::clickCell(tk::ControlId id, int row, int column) {
  Native& grid = control(id);
  // Focus moves without a FocusIn.
  focus_ = id;
  grid.currentRow = row;
  grid.currentColumn = column;
  tk::Deliver({.kind = tk::InputKind::Clicked, .control = id, .x = column, .y = row});
}

void FakeBackend::editCell(tk::ControlId id, int row, int column, const std::string& typed, bool commit) {
  Native& grid = control(id);
  // Ignored unless the grid is editable and the column, within range, is marked editable.
  if (!grid.editable || column < 0 || column >= static_cast<int>(grid.editableColumns.size()) ||
      !grid.editableColumns[static_cast<std::size_t>(column)]) {
    return;
  }
  grid.currentRow = row;
  grid.currentColumn = column;
  // Without commit only the current cell moves; the typed text reaches the core only on commit.
  if (commit) {
    tk::Deliver({.kind = tk::InputKind::CellEdited, .control = id, .x = column, .y = row, .text = typed});
  }
}

std::string FakeBackend::shownCell(tk::ControlId id, int row, int column) {
  const Native& grid = control(id);
  // Only rows inside both the view and the row count show text; any other row shows "".
  if (row < grid.top || row >= grid.top + grid.rowsInView || row >= grid.rows) return "";
  const auto found = grid.cells.find({row, column});
  return found == grid.cells.end() ? "" : found->second.first;
}

std::string FakeBackend::heardCell(tk::ControlId id, int row, int column) {
  // What is heard does not depend on the view.
  const auto found = control(id).cells.find({row, column});
  return found == control(id).cells.end() ? "" : found->second.second;
}

void FakeBackend::choosePage(tk::ControlId id, int page) {
  // The page is set before Clicked, which carries the page index in x.
  control(id).page = page;
  tk::Deliver({.kind = tk::InputKind::Clicked, .control = id, .x = page});
}

void FakeBackend::drop(const std::string& name, const std::string& bytes) {
  // A drop acts like a single chosen file, without any dialog.
  lastFiles_ = {{name, bytes}};
  disk_[name] = bytes;
  keep(name);
  tk::Deliver({.kind = tk::InputKind::FileReceived, .text = name, .bytes = bytes});
}

std::string FakeBackend::selectedText(tk::ControlId id) {
  const Native& box = control(id);
  const auto from = static_cast<std::size_t>(std::min(box.selectionFrom, box.selectionTo));
  const auto to = static_cast<std::size_t>(std::max(box.selectionFrom, box.selectionTo));
  // Selection bounds are in characters; the result is UTF-8.
  return ToUtf8(box.text32.substr(from, to - from));
}

int FakeBackend::timerRemaining(tk::ControlId id) {
  const Native& timer = control(id);
  // -1 for a stopped timer; otherwise the milliseconds until due.
  return timer.due < 0 ? -1 : static_cast<int>(timer.due - now_);
}

// Ticks come one at a time, each when its period has run out; the clock
// moves a millisecond at a time so that a handler that restarts a timer is
// seen at once.
void FakeBackend::advance(int milliseconds) {
  // The clock moves one millisecond per step, and every control is checked at each step.
  for (int step = 0; step < milliseconds; ++step) {
    ++now_;
    for (std::size_t id = 0; id < controls_.size(); ++id) {
      Native& timer = controls_[id];
      if (timer.due < 0) continue;
      // Frame timers ignore due beyond its being non-negative; they tick at each 60 Hz frame
      // boundary.
      if (timer.kind == tk::Kind::FrameTimer) {
        if (!FrameAt(now_)) continue;
      } else if (timer.kind != tk::Kind::Timer || timer.due > now_) {
        continue;
      } else {
        // The next due is set before delivery, so a StartTimer or StopTimer in the handler
        // overrides it.
        timer.due = now_ + timer.period;
      }
      tk::Deliver({.kind = tk::InputKind::Tick, .control = static_cast<tk::ControlId>(id),
                   .time = static_cast<double>(now_)});
      // DestroyWindow in a handler empties controls_; later steps then find no controls and
      // deliver nothing.
      if (id >= controls_.size()) break;  // the handler closed the window
    }
  }
}

}  // namespace conformance
