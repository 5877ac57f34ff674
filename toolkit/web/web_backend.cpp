// The toolkit in a browser page: every operation is handed to the page's
// side of the backend (dom.js and the dom_*.js files built on it), and the
// page's input comes back through tkDeliver. Texts cross as UTF-8: short
// ones as std::string, which embind turns into the page's strings; the
// boxes' texts as bytes (BytesOf, StringOf), which the browser's own
// encoder and decoder turn over.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "toolkit/backend.h"

namespace tk {
namespace {

using emscripten::val;

val Dom() { return val::global("tkDom"); }

// A box may hold a pasted million characters. Embind reads and writes a
// std::string a byte at a time in JavaScript; the page's TextEncoder and
// TextDecoder do it natively, at a fraction of the cost.
val BytesOf(const std::string& text) {
  // A view into the module's memory, valid only until the memory grows:
  // the page decodes it before doing anything else.
  return val(emscripten::typed_memory_view(text.size(), reinterpret_cast<const unsigned char*>(text.data())));
}

std::string StringOf(const val& bytes) {
  std::string text(bytes["length"].as<std::size_t>(), '\0');
  val(emscripten::typed_memory_view(text.size(), reinterpret_cast<unsigned char*>(text.data())))
      .call<void>("set", bytes);
  return text;
}

// Building a window crossed into the page once for every setting of every
// control and every point of the schematic, a few thousand calls that cost
// more than all the rest of the start. A control's numbers and a picture's
// steps cross instead as one array each, in the order dom_controls.js
// reads them (ROW and the picture's reader there), beside the few texts.
std::vector<std::int32_t> NumbersOf(const Control& control) {
  return {static_cast<std::int32_t>(control.kind),
          control.x,
          control.y,
          control.width,
          control.height,
          control.font.height,
          control.font.bold ? 1 : 0,
          static_cast<std::int32_t>(control.textColor),
          static_cast<std::int32_t>(control.backColor),
          control.multiLine ? 1 : 0,
          control.wrap ? 1 : 0,
          static_cast<std::int32_t>(control.alignment),
          static_cast<std::int32_t>(control.inputMode),
          control.minimum,
          control.maximum,
          control.position,
          control.tickInterval,
          control.pageStep,
          control.lineStep,
          static_cast<std::int32_t>(control.shape),
          static_cast<std::int32_t>(control.fill),
          control.readOnly ? 1 : 0,
          control.rows,
          control.rowHeight,
          GridRowsInView(control),
          control.narrow.x,
          control.narrow.y,
          control.narrow.width,
          control.narrow.height};
}

// A grid's column, as dom_grid.js reads it (COLUMN there): the columns'
// numbers follow the control's, one column after another.
std::vector<std::int32_t> NumbersOf(const GridColumn& column) {
  return {column.width, static_cast<std::int32_t>(column.alignment), column.rowHeader ? 1 : 0,
          column.editable ? 1 : 0};
}

// width, height, background, then for each step: type, pen, pen width, fill,
// text height, bold, upward, the number of points and the points' x and y.
std::vector<std::int32_t> NumbersOf(const Picture& picture) {
  std::vector<std::int32_t> numbers{picture.width, picture.height, static_cast<std::int32_t>(picture.background)};
  for (const DrawStep& step : picture.steps) {
    numbers.insert(numbers.end(), {static_cast<std::int32_t>(step.type), static_cast<std::int32_t>(step.pen),
                                   step.penWidth, static_cast<std::int32_t>(step.fill), step.textHeight,
                                   step.bold ? 1 : 0, step.upward ? 1 : 0,
                                   static_cast<std::int32_t>(step.points.size())});
    for (const Point& point : step.points) numbers.insert(numbers.end(), {point.x, point.y});
  }
  return numbers;
}

// A view into the module's memory, valid only until the memory grows: made
// last, after every text has crossed, and copied by the page at once.
val View(const std::vector<std::int32_t>& numbers) {
  return val(emscripten::typed_memory_view(numbers.size(), numbers.data()));
}

// A running board rewrites a few hundred grid cells ten times a second.
// Through embind each write would look up the page's object and the method
// by name and make a handle of each text, several times the page's own
// work for the cell; a direct call hands over the two texts alone.
EM_JS(void, SetGridCellInPage, (int id, int row, int column, const char* text, int marks, const char* description), {
  tkDom.setGridCell(id, row, column, UTF8ToString(text), marks, UTF8ToString(description));
});

std::deque<std::function<void()>>& Posted() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}

class WebBackend : public Backend {
 public:
  void Initialise(int&, char**) override { Dom().call<void>("listenToPage"); }

  void CreateWindow(const std::string& caption, int clientWidth, int clientHeight, int narrowWidth,
                    int narrowHeight) override {
    Dom().call<void>("createWindow", caption, clientWidth, clientHeight, narrowWidth, narrowHeight);
  }
  void CreateControl(ControlId id, const Control& row) override {
    const val name(row.name), text(row.text), face(row.font.face);
    val pictureTexts = val::null();
    std::vector<std::int32_t> picture;
    if (row.picture) {
      picture = NumbersOf(*row.picture);
      pictureTexts = val::array();
      for (const DrawStep& step : row.picture->steps) {
        if (step.type == DrawStep::Type::Text) pictureTexts.call<void>("push", val(step.text));
      }
    }
    val captions = val::array();
    std::vector<std::int32_t> numbers = NumbersOf(row);
    for (const GridColumn& column : row.columns) {
      captions.call<void>("push", val(column.caption));
      const std::vector<std::int32_t> more = NumbersOf(column);
      numbers.insert(numbers.end(), more.begin(), more.end());
    }
    val pages = val::array();
    for (const std::string& page : row.pages) pages.call<void>("push", val(page));
    const val label(row.label);
    Dom().call<void>("createControl", id, View(numbers), name, text, face, row.picture ? View(picture) : val::null(),
                     pictureTexts, label, captions, pages);
    if (row.kind == Kind::CodeBox) {
      codeBoxes_.insert(id);
      if (row.language != CodeLanguage::C) SetCodeLanguage(id, row.language);
    }
  }
  bool TakesFocus(ControlId id) override { return Dom().call<bool>("takesFocus", id); }
  void SetFocus(ControlId id) override { Dom().call<void>("setFocus", id); }
  void ShowCentred(int outerWidth, int outerHeight) override {
    Dom().call<void>("showCentred", outerWidth, outerHeight);
  }
  void HideWindow() override { Dom().call<void>("hideWindow"); }
  void DestroyWindow() override {
    texts_.clear();
    codeBoxes_.clear();
    Dom().call<void>("destroyWindow");
  }
  // The page runs the loop: main returns, and the page stays alive.
  bool RunLoop() override { return false; }
  void QuitLoop() override {}
  void Post(std::function<void()> task) override {
    Posted().push_back(std::move(task));
    Dom().call<void>("post");
  }

  void SetCaption(const std::string& caption) override { Dom().call<void>("setCaption", caption); }
  int ClientHeight() override { return Dom().call<int>("clientHeight"); }
  void SetClientHeight(int height) override { Dom().call<void>("setClientHeight", height); }
  void SetVisualStyle(int style) override { Dom().call<void>("setVisualStyle", style); }

  // A handler may read a pasted million characters once for every line it
  // writes; carrying them out of the page each time costs far more than
  // asking whether they changed.
  std::string Text(ControlId id) override {
    // The revision counts appends still waiting to go in, which reading
    // the text puts in.
    const bool code = codeBoxes_.contains(id);
    const int revision = Dom().call<int>(code ? "codeRevision" : "revision", id);
    Cached& cached = texts_[id];
    if (!cached.valid || cached.revision != revision) {
      cached = {true, revision, StringOf(Dom().call<val>(code ? "codeTextBytes" : "textBytes", id))};
    }
    return cached.text;
  }
  // A handler often writes what a box already holds: radixconv rewrites
  // both other fields on every key release, and a paste ends in two. Only
  // the caret moves then; the browser is spared a million characters.
  void SetText(ControlId id, const std::string& text) override {
    if (codeBoxes_.contains(id)) {
      SetCode(id, text);
      return;
    }
    Cached& cached = texts_[id];
    if (cached.valid && cached.revision == Dom().call<int>("revision", id) && cached.text == text) {
      Dom().call<void>("caretToStart", id);
      return;
    }
    const int revision = Dom().call<int>("setText", id, BytesOf(text));
    cached = revision >= 0 ? Cached{true, revision, text} : Cached{};
  }
  void AppendText(ControlId id, const std::string& text) override { Dom().call<void>("appendText", id, text); }
  void Select(ControlId id, int from, int to) override { Dom().call<void>("select", id, from, to); }

  void SetFill(ControlId id, Color fill, const std::string& description) override {
    Dom().call<void>("setFill", id, fill, description);
  }
  bool Checked(ControlId id) override { return Dom().call<bool>("checked", id); }
  void SetChecked(ControlId id, bool checked) override { Dom().call<void>("setChecked", id, checked); }
  int SliderPosition(ControlId id) override { return Dom().call<int>("sliderPosition", id); }
  void StartTimer(ControlId id, int period) override { Dom().call<void>("startTimer", id, period); }
  void StopTimer(ControlId id) override { Dom().call<void>("stopTimer", id); }
  void StartFrameTimer(ControlId id) override { Dom().call<void>("startFrameTimer", id); }
  void StopFrameTimer(ControlId id) override { Dom().call<void>("stopFrameTimer", id); }
  // The page's file input opens the browser's own dialog; the file comes
  // back through tkDeliverFile.
  void ChooseFile(const std::string& title, const std::string& patterns) override {
    Dom().call<void>("chooseFile", title, patterns);
  }
  // Kept in the page's storage, or, asked, a download of that name: the
  // browser keeps it where it keeps downloads, or asks. The page reports
  // either through tkDeliverSaved.
  void SaveFile(const std::string&, const std::string& name, const std::string& bytes, bool ask) override {
    Dom().call<void>("saveFile", name, val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()))), ask);
  }
  std::vector<std::string> KeptFiles() override {
    return emscripten::vecFromJSArray<std::string>(Dom().call<val>("keptFiles"));
  }
  bool OpenKeptFile(const std::string& name) override { return Dom().call<bool>("openKeptFile", name); }
  void ForgetKeptFile(const std::string& name) override { Dom().call<void>("forgetKeptFile", name); }
  // The program's own moves: the page raises no input for them.
  void SetSliderRange(ControlId id, int minimum, int maximum) override {
    Dom().call<void>("setSliderRange", id, minimum, maximum);
  }
  void SetSliderPosition(ControlId id, int position) override { Dom().call<void>("setSliderPosition", id, position); }

  void SetGridRows(ControlId id, int rows) override { Dom().call<void>("setGridRows", id, rows); }
  // Each write crosses as one call, whose page side touches that one cell.
  void SetGridCell(ControlId id, int row, int column, const std::string& text, int marks,
                   const std::string& description) override {
    SetGridCellInPage(id, row, column, text.c_str(), marks, description.c_str());
  }
  void SetGridTop(ControlId id, int row) override { Dom().call<void>("setGridTop", id, row); }
  void SetGridCurrent(ControlId id, int row, int column) override {
    Dom().call<void>("setGridCurrent", id, row, column);
  }
  void SetGridEditable(ControlId id, bool editable) override { Dom().call<void>("setGridEditable", id, editable); }

  // Code boxes: the page side keeps a line's marks by its number and shows
  // them where the text reaches.
  void SetCodeLanguage(ControlId id, CodeLanguage language) override {
    Dom().call<void>("setCodeLanguage", id, static_cast<int>(language));
  }
  void SetLineMarks(ControlId id, int line, int marks) override {
    Dom().call<void>("setLineMarks", id, line, marks);
  }
  int CaretLine(ControlId id) override { return Dom().call<int>("caretLine", id); }
  void SetCaretLine(ControlId id, int line) override { Dom().call<void>("setCaretLine", id, line); }

  void SetTabPage(ControlId id, int page) override { Dom().call<void>("setTabPage", id, page); }
  void SetVisible(ControlId id, bool visible) override { Dom().call<void>("setVisible", id, visible); }

 private:
  // A code box's text written by the program starts the box afresh (nothing
  // to undo, the caret on line 1) even where it is the text the box holds:
  // then the page starts afresh with its own copy, and the text does not
  // cross again.
  void SetCode(ControlId id, const std::string& text) {
    Cached& cached = texts_[id];
    const bool same = cached.valid && cached.revision == Dom().call<int>("codeRevision", id) && cached.text == text;
    const int revision = Dom().call<int>("setCodeText", id, same ? val::null() : BytesOf(text));
    cached = revision >= 0 ? Cached{true, revision, text} : Cached{};
  }

  struct Cached {
    bool valid = false;
    int revision = 0;
    std::string text;
  };
  std::map<ControlId, Cached> texts_;
  std::set<ControlId> codeBoxes_;
};

int DeliverFromPage(int kind, int control, int phase, int keyCode, int modifiers, int x, int y, bool autoRepeat,
                    bool fromPopup, double time) {
  const Input input{.kind = static_cast<InputKind>(kind),
                    .control = control,
                    .phase = static_cast<Phase>(phase),
                    .keyCode = keyCode,
                    .modifiers = modifiers,
                    .x = x,
                    .y = y,
                    .autoRepeat = autoRepeat,
                    .fromPopup = fromPopup,
                    .time = time};
  return Deliver(input) == Verdict::Cancel ? 1 : 0;
}

// A file chosen in the dialog or dropped on the window: its name, and its
// bytes as the page read them (already cut to kMaxFileBytes + 1).
void DeliverFileFromPage(const std::string& name, const val& bytes) {
  Deliver({.kind = InputKind::FileReceived, .text = name, .bytes = StringOf(bytes)});
}

void DeliverSavedFromPage(const std::string& name, bool saved, bool kept) {
  Deliver({.kind = InputKind::FileSaved, .x = saved ? 0 : 1, .y = kept ? 1 : 0, .text = name});
}

// A grid cell's edit, ended by the user: its column, row and the text typed.
void DeliverCellEditFromPage(int control, int column, int row, const std::string& text) {
  Deliver({.kind = InputKind::CellEdited, .control = control, .x = column, .y = row, .text = text});
}

// A paste outside the boxes, as UTF-8 bytes: it may be a whole program's
// HEX text, which the page's encoder converts far faster than embind.
void DeliverPasteFromPage(const val& bytes) { Deliver({.kind = InputKind::Pasted, .text = StringOf(bytes)}); }

bool AcceptsTypedFromPage(int mode, int character) {
  return AcceptsTypedCharacter(static_cast<InputMode>(mode), static_cast<char32_t>(character));
}

void RunPosted() {
  if (Posted().empty()) return;
  std::function<void()> task = std::move(Posted().front());
  Posted().pop_front();
  task();
}

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<WebBackend>(); }

}  // namespace tk

EMSCRIPTEN_BINDINGS(toolkit_web_backend) {
  emscripten::function("tkDeliver", &tk::DeliverFromPage);
  emscripten::function("tkDeliverFile", &tk::DeliverFileFromPage);
  emscripten::function("tkDeliverPaste", &tk::DeliverPasteFromPage);
  emscripten::function("tkDeliverSaved", &tk::DeliverSavedFromPage);
  emscripten::function("tkDeliverCellEdit", &tk::DeliverCellEditFromPage);
  emscripten::function("tkAcceptsTyped", &tk::AcceptsTypedFromPage);
  emscripten::function("tkRunPosted", &tk::RunPosted);
}
