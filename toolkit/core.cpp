// The toolkit's contract, kept once for every backend: the window model,
// the lifecycle of the one window, the rules by which native input becomes
// the programs' events, and the state the programs read back (selections as
// written, fills, timer periods, the caption). The backend below only
// creates native controls and translates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "radixcore/gbk.h"
#include "radixcore/text.h"
#include "toolkit/backend.h"
#include "toolkit/text_edge.h"

namespace tk {
namespace {

using detail::DescribeFill;
using detail::FromNativeText;
using detail::Rounding;
using detail::ToNativeText;
using detail::UnitLength;
using detail::UnitPositionAtByte;

constexpr int kEscKey = 27;

using Handler = std::function<bool(const EventArgs&)>;

struct ControlState {
  Kind kind = Kind::Label;
  bool multiLine = false;
  InputMode inputMode = InputMode::Normal;
  // Edit boxes: the selection as the program last wrote it, in bytes.
  int selectionStart = 0;
  int selectionLength = 0;
  // Single-line edit boxes: the native text read last and its GBK form. A
  // handler may read the same field once for every line it writes, and a
  // pasted million characters would otherwise be converted as often.
  std::string readFrom;
  ByteText read;
  Color fill = kDefaultColor;  // shape boxes
  int period = 0;              // timers: 0 stopped
  bool running = false;        // frame timers
  ByteText description;        // shape boxes: the program's own words, or empty
  int minimum = 0, maximum = 0;  // sliders: the range, for the positions written
  // Tab pages: the tab bar a control sits on (kWindowId: none) and its page;
  // whether it shows now; a tab bar's page and number of pages.
  ControlId tabBar = kWindowId;
  int page = 0;
  bool visible = true;
  int pageShown = 0;
  int pageCount = 0;
  // Grids: the rows in all and in view, the columns, the row at the top,
  // the current cell, whether typing edits, and the cells as written (row by
  // row, only those written: a grid may scroll through 64 KB).
  struct Cell {
    ByteText text;
    int marks = kCellPlain;
    ByteText description;
  };
  int rows = 0;
  int rowsInView = 1;
  int columns = 0;
  int top = 0;
  int currentRow = -1;
  int currentColumn = 0;
  bool editable = false;
  std::map<int, std::vector<Cell>> cells;
  // Code boxes: the marks beside their lines, by line number (only lines
  // with marks).
  std::map<int, int> lineMarks;
};

struct WindowModel {
  std::vector<ControlState> controls;  // by ControlId
  std::map<ByteText, ControlId> ids;
  std::map<std::pair<ControlId, EventKind>, std::vector<Handler>> handlers;
  ByteText caption;
  bool open = false;     // shown and not yet closed
  bool looping = false;  // RunEventLoop is waiting for the close
  bool finishOnClose = false;  // the host runs the loop: the close ends the program
  bool escCloses = true;
};

struct ToolkitState {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Backend> installed;
  std::unique_ptr<WindowModel> window;
  std::vector<std::function<void()>> exitRoutines;
};

// Never destroyed: the backend may need the GUI library's state, which the
// static destructors at exit could already have torn down.
ToolkitState& State() {
  static auto* state = new ToolkitState();
  return *state;
}

[[noreturn]] void ProgrammingError(const std::string& message) {
  std::fprintf(stderr, "toolkit: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Label: return "a label";
    case Kind::EditBox: return "an edit box";
    case Kind::Button: return "a button";
    case Kind::CheckBox: return "a check box";
    case Kind::Slider: return "a slider";
    case Kind::PictureBox: return "a picture box";
    case Kind::ShapeBox: return "a shape box";
    case Kind::Timer: return "a timer";
    case Kind::FrameTimer: return "a frame timer";
    case Kind::Grid: return "a grid";
    case Kind::TabBar: return "a tab bar";
    case Kind::CodeBox: return "a code box";
  }
  return "a control";
}

Backend& BackendFor(const char* operation) {
  if (!State().backend) ProgrammingError(std::string(operation) + ": Initialise has not been called");
  return *State().backend;
}

WindowModel& Window(const char* operation) {
  if (!State().window) ProgrammingError(std::string(operation) + ": no window has been loaded");
  return *State().window;
}

ControlId IdOf(const ByteText& control, const char* operation) {
  if (control == kWindow) return kWindowId;
  const WindowModel& window = Window(operation);
  const auto found = window.ids.find(control);
  if (found == window.ids.end()) {
    ProgrammingError(std::string(operation) + ": the window has no control named \"" + Utf8FromGbk(control) + "\"");
  }
  return found->second;
}

// The named control, which must be of the expected kind.
std::pair<ControlId, ControlState*> Lookup(const ByteText& control, Kind expected, const char* operation) {
  const ControlId id = IdOf(control, operation);
  if (id == kWindowId) {
    ProgrammingError(std::string(operation) + ": the window itself is not " + KindName(expected));
  }
  ControlState& state = Window(operation).controls[static_cast<std::size_t>(id)];
  if (state.kind != expected) {
    ProgrammingError(std::string(operation) + ": \"" + Utf8FromGbk(control) + "\" is " + KindName(state.kind) +
                     ", not " + KindName(expected));
  }
  return {id, &state};
}

// An edit box or a code box, which read and write their texts alike.
std::pair<ControlId, ControlState*> LookupTextBox(const ByteText& control, const char* operation) {
  const ControlId id = IdOf(control, operation);
  if (id != kWindowId) {
    ControlState& state = Window(operation).controls[static_cast<std::size_t>(id)];
    if (state.kind == Kind::CodeBox) return {id, &state};
  }
  return Lookup(control, Kind::EditBox, operation);
}

// Sets a code box's marks of one line, as kept here and as shown.
void ApplyLineMarks(ControlId id, ControlState& box, int line, int marks) {
  const auto found = box.lineMarks.find(line);
  if ((found == box.lineMarks.end() ? kLinePlain : found->second) == marks) return;
  if (marks == kLinePlain) {
    box.lineMarks.erase(found);
  } else {
    box.lineMarks[line] = marks;
  }
  State().backend->SetLineMarks(id, line, marks);
}

void RemoveLineMarks(ControlId id, ControlState& box, int marks) {
  std::vector<std::pair<int, int>> changed;
  for (const auto& [line, held] : box.lineMarks) {
    if (held & marks) changed.emplace_back(line, held & ~marks);
  }
  for (const auto& [line, kept] : changed) ApplyLineMarks(id, box, line, kept);
}

// Runs the handlers bound to (control, kind), in binding order. False when
// a handler cancelled (only KeyPressed handlers can).
bool Dispatch(ControlId control, EventKind kind, const EventArgs& args = {}) {
  if (!State().window) return true;
  const auto& handlers = State().window->handlers;
  const auto found = handlers.find({control, kind});
  if (found == handlers.end()) return true;
  // A copy: a handler may load another window and so drop these.
  const std::vector<Handler> bound = found->second;
  bool accepted = true;
  for (const Handler& handler : bound) {
    if (!handler(args)) accepted = false;
  }
  return accepted;
}

void FinishProgram();

// Closes the window: nothing ticks once it is gone (the exit routines may
// release what the tick handlers use), and the event loop ends.
void CloseWindow() {
  if (!State().window || !State().window->open) return;
  WindowModel& window = *State().window;
  window.open = false;
  Backend& backend = *State().backend;
  for (std::size_t id = 0; id < window.controls.size(); ++id) {
    if (window.controls[id].kind == Kind::Timer && window.controls[id].period > 0) {
      backend.StopTimer(static_cast<ControlId>(id));
    }
    if (window.controls[id].kind == Kind::FrameTimer && window.controls[id].running) {
      window.controls[id].running = false;
      backend.StopFrameTimer(static_cast<ControlId>(id));
    }
  }
  backend.HideWindow();
  if (!window.looping) return;
  if (window.finishOnClose) {
    backend.Post([] { FinishProgram(); });
  } else {
    backend.QuitLoop();
  }
}

void DestroyWindow() {
  if (!State().window) return;
  State().window.reset();
  State().backend->DestroyWindow();
}

void RunExitRoutines() {
  std::vector<std::function<void()>> routines;
  routines.swap(State().exitRoutines);
  for (auto& routine : routines) routine();
}

// After the window has closed: the exit routines once, then the window goes.
void FinishProgram() {
  RunExitRoutines();
  DestroyWindow();
}

// What a label's caption names a control by: the caption without the
// colon that closes it ("晶振频率：" names the field 晶振频率).
ByteText NameFromCaption(ByteText caption) {
  for (const ByteText& colon : {ByteText("："_gbk), ByteText(":")}) {
    if (caption.size() >= colon.size() && caption.compare(caption.size() - colon.size(), colon.size(), colon) == 0) {
      caption.erase(caption.size() - colon.size());
      break;
    }
  }
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  return caption;
}

// The row as the backend sees it: every text in UTF-8, and the label's
// caption in place of its name.
Control NativeRow(const Control& control, const WindowLayout& layout) {
  Control row = control;
  row.name = Utf8FromGbk(control.name);
  row.text = control.kind == Kind::EditBox   ? ToNativeText(control.text, control.multiLine)
             : control.kind == Kind::CodeBox ? ToNativeText(control.text, true)
                                             : Utf8FromGbk(control.text);
  row.font.face = Utf8FromGbk(control.font.face);
  row.tabBar = Utf8FromGbk(control.tabBar);
  for (GridColumn& column : row.columns) column.caption = Utf8FromGbk(column.caption);
  for (ByteText& page : row.pages) page = Utf8FromGbk(page);
  if (!control.label.empty()) {
    const auto label = std::find_if(layout.controls.begin(), layout.controls.end(),
                                    [&](const Control& other) { return other.name == control.label; });
    if (label == layout.controls.end() || label->kind != Kind::Label) {
      ProgrammingError("LoadWindow: \"" + Utf8FromGbk(control.name) + "\" is named by \"" +
                       Utf8FromGbk(control.label) + "\", which is not a label of the layout");
    }
    row.label = Utf8FromGbk(NameFromCaption(label->text));
  }
  if (control.picture) {
    auto picture = std::make_shared<Picture>(*control.picture);
    for (DrawStep& step : picture->steps) step.text = Utf8FromGbk(step.text);
    row.picture = std::move(picture);
  }
  return row;
}

void BindHandlers(WindowModel& window, std::vector<Binding>& bindings) {
  for (Binding& binding : bindings) {
    ControlId id = kWindowId;
    if (binding.control != kWindow) {
      const auto found = window.ids.find(binding.control);
      if (found == window.ids.end()) {
        ProgrammingError("LoadWindow: a handler is bound to \"" + Utf8FromGbk(binding.control) +
                         "\", which the layout does not have");
      }
      id = found->second;
    }
    if (binding.handler) window.handlers[{id, binding.kind}].push_back(std::move(binding.handler));
  }
}

// Selects the bytes start..start+length of the box as the program last wrote
// them; -1 as the start stands for the end, -1 as the length for the rest.
void ApplySelection(ControlId id, const ControlState& box) {
  Backend& backend = *State().backend;
  const std::string text = backend.Text(id);
  const int length = UnitLength(text);
  if (box.selectionStart == -1) {
    backend.Select(id, length, length);
    return;
  }
  const int from = UnitPositionAtByte(text, box.selectionStart, box.multiLine, Rounding::Down);
  if (box.selectionLength == -1) {
    backend.Select(id, from, length);
    return;
  }
  const long long endByte = std::min<long long>(static_cast<long long>(box.selectionStart) + box.selectionLength,
                                                std::numeric_limits<int>::max());
  backend.Select(id, from, UnitPositionAtByte(text, static_cast<int>(endByte), box.multiLine, Rounding::Up));
}

// Leaving an integer-mode box rewrites its text in normal form.
void NormaliseOnLeaving(ControlId id, const ControlState& box) {
  if (box.kind != Kind::EditBox || box.inputMode != InputMode::Integer) return;
  Backend& backend = *State().backend;
  const ByteText current = FromNativeText(backend.Text(id), false);
  const ByteText normal = NormaliseIntegerText(current);
  if (normal != current) backend.SetText(id, ToNativeText(normal, false));
}

EventArgs ArgsOf(const Input& input) {
  return {.x = input.x, .y = input.y, .keyCode = input.keyCode, .modifiers = input.modifiers, .time = input.time};
}

// A paste or a file carries the user's text in UTF-8 with any line breaks;
// the programs get GBK with "\r\n" breaks, the characters GBK lacks as "?".
ByteText PastedText(const std::string& utf8) { return FromNativeText(utf8, true); }

// A control shows while every tab page it sits on, through tab bars on the
// pages of others, is the one its tab bar shows.
bool OnShownPage(const WindowModel& window, const ControlState& control) {
  int depth = 0;
  for (const ControlState* at = &control; at->tabBar != kWindowId; ++depth) {
    const ControlState& bar = window.controls[static_cast<std::size_t>(at->tabBar)];
    if (bar.pageShown != at->page || depth > static_cast<int>(window.controls.size())) return false;
    at = &bar;
  }
  return true;
}

void ShowPages(WindowModel& window) {
  for (std::size_t id = 0; id < window.controls.size(); ++id) {
    ControlState& control = window.controls[id];
    if (control.kind == Kind::Timer || control.kind == Kind::FrameTimer) continue;
    const bool visible = OnShownPage(window, control);
    if (visible == control.visible) continue;
    control.visible = visible;
    State().backend->SetVisible(static_cast<ControlId>(id), visible);
  }
}

int ClampTop(const ControlState& grid, int row) {
  return std::clamp(row, 0, std::max(grid.rows - grid.rowsInView, 0));
}

}  // namespace

// ---------------------------------------------------------------- backends

Backend* RunningBackend() { return State().backend.get(); }

void InstallBackend(std::unique_ptr<Backend> backend) { State().installed = std::move(backend); }

ControlId ControlIdOf(const ByteText& name) { return IdOf(name, "ControlIdOf"); }

void CloseForTest() {
  CloseWindow();
  FinishProgram();
}

bool AcceptsTypedCharacter(InputMode mode, char32_t character) {
  if (mode == InputMode::Normal) return true;
  // DEL is what some platforms attach to the Delete key: an editing key,
  // not a typed character.
  if (character < 32 || character == 0x7F) return true;
  return character == U'-' || (character >= U'0' && character <= U'9');
}

Verdict Deliver(const Input& input) {
  if (!State().window) return Verdict::Proceed;
  WindowModel& window = *State().window;
  if (input.control != kWindowId &&
      (input.control < 0 || static_cast<std::size_t>(input.control) >= window.controls.size())) {
    return Verdict::Proceed;
  }
  const EventArgs args = ArgsOf(input);
  switch (input.kind) {
    case InputKind::KeyDown:
      if (!Dispatch(input.control, EventKind::KeyPressed, args)) return Verdict::Cancel;
      // Esc closes the window from wherever the focus is, an edit box too,
      // unless the window holds the user's work.
      if (input.keyCode == kEscKey && window.escCloses) {
        CloseWindow();
        return Verdict::Cancel;
      }
      return Verdict::Proceed;
    case InputKind::KeyUp:
      // One event per physical release: the releases that auto-repeat
      // interleaves with its presses do not count.
      if (!input.autoRepeat) Dispatch(input.control, EventKind::KeyReleased, args);
      return Verdict::Proceed;
    case InputKind::LeftButtonUp:
      Dispatch(input.control, EventKind::LeftButtonReleased, args);
      return Verdict::Proceed;
    case InputKind::DoubleClick:
      Dispatch(input.control, EventKind::DoubleClick, args);
      return Verdict::Proceed;
    case InputKind::FocusIn:
      // Coming back from a context menu is no new focus.
      if (!input.fromPopup) Dispatch(input.control, EventKind::GotFocus);
      return Verdict::Proceed;
    case InputKind::FocusOut:
      // Opening a context menu (to paste, say) is no leaving of the field.
      if (!input.fromPopup && input.control != kWindowId) {
        NormaliseOnLeaving(input.control, window.controls[static_cast<std::size_t>(input.control)]);
      }
      return Verdict::Proceed;
    case InputKind::Clicked: {
      if (input.control != kWindowId) {
        ControlState& control = window.controls[static_cast<std::size_t>(input.control)];
        if (control.kind == Kind::TabBar) {
          if (input.x < 0 || input.x >= control.pageCount || input.x == control.pageShown) return Verdict::Proceed;
          control.pageShown = input.x;
          ShowPages(window);
        } else if (control.kind == Kind::Grid) {
          if (input.y < 0 || input.y >= control.rows || input.x < 0 || input.x >= control.columns) {
            return Verdict::Proceed;
          }
          control.currentRow = input.y;
          control.currentColumn = input.x;
        } else if (control.kind == Kind::CodeBox) {
          if (input.y < 1) return Verdict::Proceed;
          EventArgs margin = args;
          margin.x = 0;
          Dispatch(input.control, EventKind::Clicked, margin);
          return Verdict::Proceed;
        }
      }
      Dispatch(input.control, EventKind::Clicked, args);
      return Verdict::Proceed;
    }
    case InputKind::Scrolled: {
      if (input.control == kWindowId) return Verdict::Proceed;
      ControlState& grid = window.controls[static_cast<std::size_t>(input.control)];
      if (grid.kind != Kind::Grid) return Verdict::Proceed;
      const int top = ClampTop(grid, input.y);
      if (top == grid.top) return Verdict::Proceed;
      grid.top = top;
      EventArgs scrolled = args;
      scrolled.x = 0;
      scrolled.y = top;
      Dispatch(input.control, EventKind::Scrolled, scrolled);
      return Verdict::Proceed;
    }
    case InputKind::CurrentCell: {
      if (input.control == kWindowId) return Verdict::Proceed;
      ControlState& grid = window.controls[static_cast<std::size_t>(input.control)];
      if (grid.kind != Kind::Grid || input.y < -1 || input.y >= grid.rows || input.x < 0 || input.x >= grid.columns) {
        return Verdict::Proceed;
      }
      grid.currentRow = input.y;
      grid.currentColumn = input.x;
      return Verdict::Proceed;
    }
    case InputKind::CellEdited: {
      if (input.control == kWindowId) return Verdict::Proceed;
      const ControlState& grid = window.controls[static_cast<std::size_t>(input.control)];
      if (grid.kind != Kind::Grid || !grid.editable || input.y < 0 || input.y >= grid.rows || input.x < 0 ||
          input.x >= grid.columns) {
        return Verdict::Proceed;
      }
      EventArgs edited = args;
      // A cell is one line: a break typed or pasted into it would end it.
      edited.text = FromNativeText(input.text, false);
      Dispatch(input.control, EventKind::CellEdited, edited);
      return Verdict::Proceed;
    }
    case InputKind::Edited: {
      if (input.control == kWindowId) return Verdict::Proceed;
      ControlState& box = window.controls[static_cast<std::size_t>(input.control)];
      if (box.kind != Kind::CodeBox) return Verdict::Proceed;
      RemoveLineMarks(input.control, box, kLineError);
      Dispatch(input.control, EventKind::Changed, args);
      return Verdict::Proceed;
    }
    case InputKind::Tick:
      Dispatch(input.control, EventKind::Tick, args);
      return Verdict::Proceed;
    case InputKind::CloseRequested:
      CloseWindow();
      return Verdict::Proceed;
    case InputKind::LeftButtonDown:
      Dispatch(input.control, EventKind::LeftButtonPressed, args);
      return Verdict::Proceed;
    case InputKind::FileReceived: {
      if (!window.open) return Verdict::Proceed;
      EventArgs file = args;
      // A name is one line: a break in it would end the program's message.
      file.text = FromNativeText(input.text, false);
      file.bytes = input.bytes.substr(0, kMaxFileBytes + 1);
      Dispatch(kWindowId, EventKind::FileReceived, file);
      return Verdict::Proceed;
    }
    case InputKind::FileSaved: {
      if (!window.open) return Verdict::Proceed;
      EventArgs saved = args;
      saved.text = FromNativeText(input.text, false);
      saved.x = input.x == 0 ? 0 : 1;
      saved.y = input.y == 1 ? 1 : 0;
      Dispatch(kWindowId, EventKind::FileSaved, saved);
      return Verdict::Proceed;
    }
    case InputKind::Pasted: {
      if (!window.open) return Verdict::Proceed;
      EventArgs pasted = args;
      pasted.text = PastedText(input.text);
      Dispatch(kWindowId, EventKind::Pasted, pasted);
      return Verdict::Proceed;
    }
  }
  return Verdict::Proceed;
}

// ---------------------------------------------------------------- lifecycle

void Initialise(int& argc, char** argv) {
  ToolkitState& state = State();
  if (state.backend) return;
  state.backend = state.installed ? std::move(state.installed) : CreatePlatformBackend();
  state.backend->Initialise(argc, argv);
}

void Start(int& argc, char** argv, const Program& program) {
  Initialise(argc, argv);
  if (program.initialise) program.initialise();
  RegisterExitRoutine(program.exitRoutine);
  LoadWindow(program.layout, program.bindings);
}

int Run(int& argc, char** argv, const Program& program) {
  Start(argc, argv, program);
  return RunEventLoop();
}

void RegisterExitRoutine(std::function<void()> routine) {
  if (routine) State().exitRoutines.push_back(std::move(routine));
}

void LoadWindow(const WindowLayout& layout, std::vector<Binding> bindings) {
  Backend& backend = BackendFor("LoadWindow");
  // The previous window goes first, so that its name lookups end with it.
  DestroyWindow();

  auto window = std::make_unique<WindowModel>();
  window->caption = layout.caption;
  window->escCloses = layout.escCloses;
  for (const Control& control : layout.controls) {
    if (control.name == kWindow) ProgrammingError("LoadWindow: a control of the layout has no name");
    const auto id = static_cast<ControlId>(window->controls.size());
    if (!window->ids.emplace(control.name, id).second) {
      ProgrammingError("LoadWindow: the layout names two controls \"" + Utf8FromGbk(control.name) + "\"");
    }
    ControlState state;
    state.kind = control.kind;
    state.multiLine = control.multiLine || control.kind == Kind::CodeBox;
    state.inputMode = control.inputMode;
    state.fill = control.fill;
    state.minimum = control.minimum;
    state.maximum = control.maximum;
    state.page = control.page;
    state.pageCount = static_cast<int>(control.pages.size());
    state.rows = std::max(control.rows, 0);
    state.rowsInView = GridRowsInView(control);
    state.columns = static_cast<int>(control.columns.size());
    window->controls.push_back(std::move(state));
  }
  // The tab bars, once every control is known: a page may be named before
  // its tab bar's row.
  for (std::size_t at = 0; at < layout.controls.size(); ++at) {
    const Control& control = layout.controls[at];
    if (control.tabBar.empty()) continue;
    const auto found = window->ids.find(control.tabBar);
    if (found == window->ids.end() || layout.controls[static_cast<std::size_t>(found->second)].kind != Kind::TabBar) {
      ProgrammingError("LoadWindow: \"" + Utf8FromGbk(control.name) + "\" sits on \"" + Utf8FromGbk(control.tabBar) +
                       "\", which is not a tab bar of the layout");
    }
    ControlState& state = window->controls[at];
    if (control.page < 0 || control.page >= window->controls[static_cast<std::size_t>(found->second)].pageCount) {
      ProgrammingError("LoadWindow: \"" + Utf8FromGbk(control.name) + "\" sits on a page its tab bar does not have");
    }
    state.tabBar = found->second;
  }
  BindHandlers(*window, bindings);

  const bool narrow = layout.narrowWidth > 0 && layout.narrowHeight > 0;
  backend.CreateWindow(Utf8FromGbk(layout.caption), std::max(layout.outerWidth - kFrameLeft - kFrameRight, 1),
                       std::max(layout.outerHeight - kFrameTop - kFrameBottom, 1),
                       narrow ? std::max(layout.narrowWidth - kFrameLeft - kFrameRight, 1) : 0,
                       narrow ? std::max(layout.narrowHeight - kFrameTop - kFrameBottom, 1) : 0);
  for (std::size_t at = 0; at < layout.controls.size(); ++at) {
    const Control& control = layout.controls[at];
    const auto id = static_cast<ControlId>(at);
    backend.CreateControl(id, NativeRow(control, layout));
    if (control.kind == Kind::ShapeBox) backend.SetFill(id, control.fill, DescribeFill(control.fill));
  }
  State().window = std::move(window);
  ShowPages(*State().window);

  Dispatch(kWindowId, EventKind::Created);

  // The window is still hidden: the focus is only recorded, and its handler
  // runs now; the real focus-in follows when the window is shown.
  for (std::size_t at = 0; at < layout.controls.size(); ++at) {
    const auto id = static_cast<ControlId>(at);
    const Kind kind = layout.controls[at].kind;
    if (kind == Kind::Timer || kind == Kind::FrameTimer || !State().window->controls[at].visible ||
        !backend.TakesFocus(id)) {
      continue;
    }
    backend.SetFocus(id);
    Dispatch(id, EventKind::GotFocus);
    break;
  }
  if (!State().window) return;  // a Created or GotFocus handler loaded another window
  State().window->open = true;
  backend.ShowCentred(layout.outerWidth, layout.outerHeight);

  for (const Control& control : layout.controls) {
    if (control.kind == Kind::Timer && control.period > 0) SetTimerPeriod(control.name, control.period);
  }
}

int RunEventLoop() {
  if (State().window && State().window->open) {
    State().window->looping = true;
    if (!State().backend->RunLoop()) {
      State().window->finishOnClose = true;
      return 0;
    }
    if (State().window) State().window->looping = false;
  }
  FinishProgram();
  return 0;
}

// ---------------------------------------------------------------- texts

ByteText GetText(const ByteText& control) {
  if (control == kWindow) return Window("GetText").caption;
  auto [id, box] = LookupTextBox(control, "GetText");
  std::string native = State().backend->Text(id);
  if (box->multiLine) return FromNativeText(native, true);
  if (native != box->readFrom) {
    box->read = FromNativeText(native, false);
    box->readFrom = std::move(native);
  }
  return box->read;
}

void SetText(const ByteText& control, const ByteText& text) {
  if (control == kWindow) {
    Window("SetText").caption = text;
    State().backend->SetCaption(Utf8FromGbk(text));
    return;
  }
  auto [id, box] = LookupTextBox(control, "SetText");
  // A code box starts afresh: marks of another text would mislead.
  if (box->kind == Kind::CodeBox) RemoveLineMarks(id, *box, ~0);
  State().backend->SetText(id, ToNativeText(text, box->multiLine));
}

void AppendText(const ByteText& control, const ByteText& text) {
  auto [id, box] = Lookup(control, Kind::EditBox, "AppendText");
  State().backend->AppendText(id, ToNativeText(text, box->multiLine));
}

void SetSelectionStart(const ByteText& control, int start) {
  auto [id, box] = Lookup(control, Kind::EditBox, "SetSelectionStart");
  box->selectionStart = start == -1 ? -1 : std::max(start, 0);
  ApplySelection(id, *box);
}

void SetSelectionLength(const ByteText& control, int length) {
  auto [id, box] = Lookup(control, Kind::EditBox, "SetSelectionLength");
  if (length == -1) {
    // The whole text, whatever start was written before.
    box->selectionLength = -1;
    State().backend->Select(id, 0, UnitLength(State().backend->Text(id)));
    return;
  }
  box->selectionLength = std::max(length, 0);
  ApplySelection(id, *box);
}

// ---------------------------------------------------------------- other state

Color GetFillColor(const ByteText& shapeBox) { return Lookup(shapeBox, Kind::ShapeBox, "GetFillColor").second->fill; }

void SetFillColor(const ByteText& shapeBox, Color color) {
  auto [id, lamp] = Lookup(shapeBox, Kind::ShapeBox, "SetFillColor");
  if (lamp->fill == color && lamp->description.empty()) return;
  lamp->fill = color;
  lamp->description.clear();
  State().backend->SetFill(id, color, DescribeFill(color));
}

void SetFillColor(const ByteText& shapeBox, Color color, const ByteText& description) {
  auto [id, lamp] = Lookup(shapeBox, Kind::ShapeBox, "SetFillColor");
  // A lamp that is redrawn every frame mostly stays as it was.
  if (lamp->fill == color && lamp->description == description) return;
  lamp->fill = color;
  lamp->description = description;
  State().backend->SetFill(id, color, description.empty() ? DescribeFill(color) : Utf8FromGbk(description));
}

bool GetChecked(const ByteText& checkBox) {
  return State().backend->Checked(Lookup(checkBox, Kind::CheckBox, "GetChecked").first);
}

void SetChecked(const ByteText& checkBox, bool checked) {
  State().backend->SetChecked(Lookup(checkBox, Kind::CheckBox, "SetChecked").first, checked);
}

int GetSliderPosition(const ByteText& slider) {
  return State().backend->SliderPosition(Lookup(slider, Kind::Slider, "GetSliderPosition").first);
}

void SetSliderPosition(const ByteText& slider, int position) {
  auto [id, state] = Lookup(slider, Kind::Slider, "SetSliderPosition");
  State().backend->SetSliderPosition(id, std::clamp(position, state->minimum, std::max(state->minimum, state->maximum)));
}

void SetSliderRange(const ByteText& slider, int minimum, int maximum) {
  auto [id, state] = Lookup(slider, Kind::Slider, "SetSliderRange");
  state->minimum = minimum;
  state->maximum = std::max(minimum, maximum);
  State().backend->SetSliderRange(id, state->minimum, state->maximum);
}

// ---------------------------------------------------------------- grids

int GetGridRows(const ByteText& grid) { return Lookup(grid, Kind::Grid, "GetGridRows").second->rows; }

void SetGridRows(const ByteText& grid, int rows) {
  auto [id, state] = Lookup(grid, Kind::Grid, "SetGridRows");
  rows = std::max(rows, 0);
  if (rows == state->rows) return;
  state->rows = rows;
  state->cells.erase(state->cells.lower_bound(rows), state->cells.end());
  state->top = ClampTop(*state, state->top);
  if (state->currentRow >= rows) state->currentRow = rows - 1;
  State().backend->SetGridRows(id, rows);
}

void SetGridCell(const ByteText& grid, int row, int column, const ByteText& text, int marks,
                 const ByteText& description) {
  auto [id, state] = Lookup(grid, Kind::Grid, "SetGridCell");
  if (row < 0 || row >= state->rows || column < 0 || column >= state->columns) return;
  std::vector<ControlState::Cell>& cells = state->cells[row];
  if (cells.empty()) cells.resize(static_cast<std::size_t>(state->columns));
  ControlState::Cell& cell = cells[static_cast<std::size_t>(column)];
  // A view refreshed ten times a second mostly writes what it shows.
  if (cell.text == text && cell.marks == marks && cell.description == description) return;
  cell = {text, marks, description};
  // A cell is one line: a break in it would end it.
  State().backend->SetGridCell(id, row, column, ToNativeText(text, false), marks, Utf8FromGbk(description));
}

namespace {
const ControlState::Cell* CellAt(const ControlState& grid, int row, int column) {
  const auto found = grid.cells.find(row);
  if (found == grid.cells.end() || column < 0 || column >= grid.columns) return nullptr;
  return &found->second[static_cast<std::size_t>(column)];
}
}  // namespace

ByteText GetGridCell(const ByteText& grid, int row, int column) {
  const ControlState::Cell* cell = CellAt(*Lookup(grid, Kind::Grid, "GetGridCell").second, row, column);
  return cell ? cell->text : ByteText();
}

int GetGridMarks(const ByteText& grid, int row, int column) {
  const ControlState::Cell* cell = CellAt(*Lookup(grid, Kind::Grid, "GetGridMarks").second, row, column);
  return cell ? cell->marks : kCellPlain;
}

int GetGridTop(const ByteText& grid) { return Lookup(grid, Kind::Grid, "GetGridTop").second->top; }

void SetGridTop(const ByteText& grid, int row) {
  auto [id, state] = Lookup(grid, Kind::Grid, "SetGridTop");
  const int top = ClampTop(*state, row);
  if (top == state->top) return;
  state->top = top;
  State().backend->SetGridTop(id, top);
}

int GetGridRowsInView(const ByteText& grid) { return Lookup(grid, Kind::Grid, "GetGridRowsInView").second->rowsInView; }

int GetGridCurrentRow(const ByteText& grid) { return Lookup(grid, Kind::Grid, "GetGridCurrentRow").second->currentRow; }

int GetGridCurrentColumn(const ByteText& grid) {
  return Lookup(grid, Kind::Grid, "GetGridCurrentColumn").second->currentColumn;
}

void SetGridCurrent(const ByteText& grid, int row, int column) {
  auto [id, state] = Lookup(grid, Kind::Grid, "SetGridCurrent");
  if (row < -1 || row >= state->rows || column < 0 || column >= state->columns) return;
  state->currentRow = row;
  state->currentColumn = column;
  if (row >= 0 && (row < state->top || row >= state->top + state->rowsInView)) {
    state->top = ClampTop(*state, row < state->top ? row : row - state->rowsInView + 1);
    State().backend->SetGridTop(id, state->top);
  }
  State().backend->SetGridCurrent(id, row, column);
}

void SetGridEditable(const ByteText& grid, bool editable) {
  auto [id, state] = Lookup(grid, Kind::Grid, "SetGridEditable");
  if (editable == state->editable) return;
  state->editable = editable;
  State().backend->SetGridEditable(id, editable);
}

void SaveFile(const ByteText& title, const ByteText& name, const std::string& bytes, bool ask) {
  BackendFor("SaveFile").SaveFile(Utf8FromGbk(title), Utf8FromGbk(name), bytes, ask);
}

std::vector<ByteText> GetKeptFiles() {
  std::vector<ByteText> names;
  for (const std::string& name : BackendFor("GetKeptFiles").KeptFiles()) {
    names.push_back(FromNativeText(name, false));
  }
  return names;
}

bool OpenKeptFile(const ByteText& name) {
  if (!Window("OpenKeptFile").open) return false;
  return State().backend->OpenKeptFile(Utf8FromGbk(name));
}

void ForgetKeptFile(const ByteText& name) { BackendFor("ForgetKeptFile").ForgetKeptFile(Utf8FromGbk(name)); }

// ---------------------------------------------------------------- code boxes

void SetCodeLanguage(const ByteText& codeBox, CodeLanguage language) {
  State().backend->SetCodeLanguage(Lookup(codeBox, Kind::CodeBox, "SetCodeLanguage").first, language);
}

int GetLineMarks(const ByteText& codeBox, int line) {
  const ControlState& box = *Lookup(codeBox, Kind::CodeBox, "GetLineMarks").second;
  const auto found = box.lineMarks.find(line);
  return found == box.lineMarks.end() ? kLinePlain : found->second;
}

void SetLineMarks(const ByteText& codeBox, int line, int marks) {
  auto [id, box] = Lookup(codeBox, Kind::CodeBox, "SetLineMarks");
  if (line < 1) return;
  ApplyLineMarks(id, *box, line, marks & (kLineError | kLineCurrent | kLineBreakpoint));
}

void ClearLineMarks(const ByteText& codeBox, int marks) {
  auto [id, box] = Lookup(codeBox, Kind::CodeBox, "ClearLineMarks");
  RemoveLineMarks(id, *box, marks);
}

int GetCaretLine(const ByteText& codeBox) {
  return State().backend->CaretLine(Lookup(codeBox, Kind::CodeBox, "GetCaretLine").first);
}

void SetCaretLine(const ByteText& codeBox, int line) {
  State().backend->SetCaretLine(Lookup(codeBox, Kind::CodeBox, "SetCaretLine").first, std::max(line, 1));
}

// ---------------------------------------------------------------- tab bars

int GetTabPage(const ByteText& tabBar) { return Lookup(tabBar, Kind::TabBar, "GetTabPage").second->pageShown; }

void SetTabPage(const ByteText& tabBar, int page) {
  auto [id, state] = Lookup(tabBar, Kind::TabBar, "SetTabPage");
  if (page < 0 || page >= state->pageCount || page == state->pageShown) return;
  state->pageShown = page;
  State().backend->SetTabPage(id, page);
  ShowPages(*State().window);
}

int GetTimerPeriod(const ByteText& timer) { return Lookup(timer, Kind::Timer, "GetTimerPeriod").second->period; }

void SetTimerPeriod(const ByteText& timer, int milliseconds) {
  auto [id, state] = Lookup(timer, Kind::Timer, "SetTimerPeriod");
  const int period = std::max(milliseconds, 0);
  if (period == state->period) return;
  state->period = period;
  if (period == 0) {
    State().backend->StopTimer(id);
  } else {
    State().backend->StartTimer(id, period);
  }
}

bool GetFrameTimerRunning(const ByteText& frameTimer) {
  return Lookup(frameTimer, Kind::FrameTimer, "GetFrameTimerRunning").second->running;
}

void SetFrameTimerRunning(const ByteText& frameTimer, bool running) {
  auto [id, state] = Lookup(frameTimer, Kind::FrameTimer, "SetFrameTimerRunning");
  if (running == state->running) return;
  // A closed window's timers stay stopped: nothing ticks once it is gone.
  if (running && !Window("SetFrameTimerRunning").open) return;
  state->running = running;
  if (running) {
    State().backend->StartFrameTimer(id);
  } else {
    State().backend->StopFrameTimer(id);
  }
}

void ChooseFile(const ByteText& title, const ByteText& patterns) {
  if (!Window("ChooseFile").open) return;
  State().backend->ChooseFile(Utf8FromGbk(title), Utf8FromGbk(patterns));
}

void ChooseFileAgain(const ByteText& title, const ByteText& patterns) {
  if (!Window("ChooseFileAgain").open) return;
  State().backend->ChooseFileAgain(Utf8FromGbk(title), Utf8FromGbk(patterns));
}

int GetWindowHeight() {
  Window("GetWindowHeight");
  return State().backend->ClientHeight() + kFrameTop + kFrameBottom;
}

void SetWindowHeight(int height) {
  Window("SetWindowHeight");
  State().backend->SetClientHeight(std::max(height - kFrameTop - kFrameBottom, 1));
}

void SetVisualStyle(int style) { BackendFor("SetVisualStyle").SetVisualStyle(style); }

}  // namespace tk
