/*
 * Runs the editor page: starting, opening and saving files, building, and the line actions of
 * debugging, all bound to controls in EditorBindings. Build passes the editor's text in the file's
 * own encoding to the toolchain and starts a 50 ms timer. PollBuild then loads the result onto the
 * board and keeps originalLine, which maps each translated line back to the learner's line. All of
 * this shares the session's EditorState. edited and discardArmed make replacing unsaved work take
 * two attempts. linesCurrent, cleared by any edit, decides whether an editor line may stand for
 * code in breakpoints, run-to-line, stepping and the current-line mark.
 */
#include "board51/editor_window.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "board51/board_window.h"
#include "board51/examples.h"
#include "board51/names.h"

namespace board51 {
namespace {

// Key codes that the editor's key handler compares with key.keyCode.
constexpr int kF4 = 115, kF9 = 120;
// How often a build under way is asked whether it has finished.
constexpr int kPollMilliseconds = 50;

// The editor control's name, passed to every tk call that acts on the editor.
const ByteText& Editor() { return ControlNames().editor; }

// The handlers bound in EditorBindings receive no session, so they reach the current one through
// here.
Session& S() { return *CurrentSession(); }

// 24 bytes hold any long long: at most 19 digits, a sign and the terminator. For example,
// Number(12) gives "12".
ByteText Number(long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  return text;
}

// Only the ASCII letters A to Z are changed, which is enough to compare file extensions without
// regard to case.
ByteText LowerCase(std::string_view name) {
  ByteText lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The size test comes first so that the position passed to compare cannot wrap. For example, "a.c"
// against ".asm" is false at once.
bool EndsWith(const ByteText& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Only the listed extensions mean assembly; every other name is C, including ".h" and a name
// without an extension. For example, "LED.A51" lowers to "led.a51" and gives Assembly.
SourceLanguage LanguageOf(const ByteText& name) {
  const ByteText lower = LowerCase(name);
  for (const char* end : {".asm", ".a51", ".s", ".src", ".inc", ".s51"}) {
    if (EndsWith(lower, end)) return SourceLanguage::Assembly;
  }
  return SourceLanguage::C;
}

// A new file: the frame of every C program for the board.
const ByteText& NewText() {
  // Built once, on the first call, with CRLF line ends. NewFile and EditorCreated start from this
  // same text.
  static const ByteText text =
      "#include <reg52.h>\r\n"
      "\r\n"
      "void main(void)\r\n"
      "{\r\n"
      "    while (1) {\r\n"
      "        P1 = 0xFE;          // P1.0 的灯亮\r\n"
      "    }\r\n"
      "}\r\n"_gbk;
  return text;
}

void ShowFileName(const EditorState& editor) {
  // The label reads like "main.c（UTF-8）" and gains "，已修改" once the text is edited; an unnamed file
  // shows as 新文件.
  const ByteText name = editor.file.name.empty() ? "新文件"_gbk : editor.file.name;
  tk::SetText(ControlNames().fileLabel, name + "（"_gbk + EncodingName(editor.file.encoding) +
                                            (editor.edited ? "，已修改）"_gbk : "）"_gbk));
}

// Puts a text into the editor as a file just opened or started.
void Hold(Session& session, SourceFile file, SourceLanguage language) {
  EditorState& editor = session.editor;
  editor.file = std::move(file);
  editor.language = language;
  editor.edited = false;
  editor.discardArmed = false;
  // The held text is not the one last built, so its lines cannot yet stand for board code.
  editor.linesCurrent = false;
  editor.currentLine = 0;
  tk::SetCodeLanguage(Editor(), language == SourceLanguage::Assembly ? tk::CodeLanguage::Assembly : tk::CodeLanguage::C);
  tk::SetText(Editor(), editor.file.text);
  ShowFileName(editor);
  tk::SetTabPage(ControlNames().pages, kEditorPage);
}

// The learner's changes are work: the first attempt to replace them says
// so, the second goes ahead.
bool MayReplace(EditorState& editor, const char* what) {
  // With edits and no arming, the first call arms and refuses. The next call goes ahead, unless
  // Changed has cleared discardArmed in between, which makes it ask again.
  if (!editor.edited || editor.discardArmed) return true;
  editor.discardArmed = true;
  ShowBoardMessage("编辑器里的源程序改过了，还没有保存。先按“保存”留下它；或者再"_gbk +
                   operator""_gbk(what, std::char_traits<char>::length(what)) + "一次，丢掉这些修改。"_gbk);
  return false;
}

void NewFile() {
  Session& session = S();
  if (!MayReplace(session.editor, "按“新建”")) return;
  Hold(session, NewSource(NewText()), SourceLanguage::C);
  ShowBoardMessage("新文件：写好后按“编译”，编译成功就在板子上运行。"_gbk);
}

void OpenFile() {
  if (!MayReplace(S().editor, "按“打开…”")) return;
  // Arming here lets the file picked in the dialog pass MayReplace in OpenInEditor without a
  // second warning.
  S().editor.discardArmed = true;
  tk::ChooseFile("打开源程序"_gbk, "*.c *.h *.asm *.a51 *.s *.src");
}

void OpenExample(const tk::EventArgs& cell) {
  const auto index = static_cast<std::size_t>(cell.y);
  // The row index comes from the grid filled by EditorCreated, where row i shows Examples()[i].
  if (cell.y < 0 || index >= Examples().size()) return;
  Session& session = S();
  if (!MayReplace(session.editor, "点例程")) return;
  const Example& example = Examples()[index];
  SourceFile file = NewSource(example.source);
  file.name = example.fileName;
  // The examples are kept as UTF-8 files, saved as such.
  file.bytes.clear();
  Hold(session, std::move(file), LanguageOf(example.fileName));
  ShowBoardMessage("已在编辑器中打开 "_gbk + example.caption + "（"_gbk + example.fileName +
                   "）。可以改，再按“编译”运行。"_gbk);
}

// A new file's name: main.c (main.asm), or main2.c and on, whichever no
// kept file has, so that saving it replaces no file of the learner's.
ByteText NewFileName(SourceLanguage language) {
  // The search always ends, because kept is finite. For example, if kept holds main.c and main2.c,
  // the numbers 1 and 2 are taken and main3.c is returned.
  const std::vector<ByteText> kept = tk::GetKeptFiles();
  const char* end = language == SourceLanguage::Assembly ? ".asm" : ".c";
  for (int number = 1;; ++number) {
    const ByteText name = "main" + (number == 1 ? ByteText() : Number(number)) + end;
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) return name;
  }
}

void Save(bool ask) {
  Session& session = S();
  EditorState& editor = session.editor;
  const ByteText text = tk::GetText(Editor());
  const ByteText name = editor.file.name.empty() ? NewFileName(editor.language) : editor.file.name;
  // ask is true for 另存为…. The outcome comes back as a FileSaved event, so the file's name and
  // edited flag change only in EditorFileSaved.
  tk::SaveFile("保存源程序"_gbk, name, SourceBytes(editor.file, text), ask);
}

void ClickKeptFile(const tk::EventArgs& cell) {
  Session& session = S();
  const std::vector<ByteText> kept = tk::GetKeptFiles();
  if (cell.y < 0 || static_cast<std::size_t>(cell.y) >= kept.size()) return;
  const ByteText& name = kept[static_cast<std::size_t>(cell.y)];
  // Column 1 is the 移除 cell. Removal needs two clicks on the same name, because forgetArmed holds
  // the name from the first click.
  if (cell.x == 1) {
    if (session.editor.forgetArmed != name) {
      session.editor.forgetArmed = name;
      ShowBoardMessage("再点一次“移除”，就把 "_gbk + name +
                       " 从“我的文件”中去掉。在浏览器里，它保存的内容也一起删掉；桌面上磁盘里的文件不动。"_gbk);
      return;
    }
    tk::ForgetKeptFile(name);
    ShowBoardMessage("已从“我的文件”中去掉 "_gbk + name + "。"_gbk);
  } else if (!tk::OpenKeptFile(name)) {
    ShowBoardMessage("找不到 "_gbk + name + " 了（可能已被移走或删除），已从“我的文件”中去掉。"_gbk);
  }
  // Redrawing also clears forgetArmed, so an open click between two 移除 clicks disarms the removal.
  ShowKeptFiles(session);
}

void Changed() {
  EditorState& editor = S().editor;
  // The build's line records no longer tell this text's lines.
  editor.linesCurrent = false;
  // Set on every edit: Build resets it at its start, and PollBuild reads it to decide whether the
  // built lines still match.
  editor.changedWhileBuilding = true;
  editor.discardArmed = false;
  // After an edit, the marked line may no longer be the one the board is executing, so the mark is
  // dropped.
  if (editor.currentLine > 0) {
    tk::SetLineMarks(Editor(), editor.currentLine,
                     tk::GetLineMarks(Editor(), editor.currentLine) & ~tk::kLineCurrent);
    editor.currentLine = 0;
  }
  if (!editor.edited) {
    editor.edited = true;
    ShowFileName(editor);
  }
}

// The translated text's first line that came from the learner's line.
int BuiltLineOf(const EditorState& editor, int line) {
  for (std::size_t at = 0; at < editor.originalLine.size(); ++at) {
    if (editor.originalLine[at] == line) return static_cast<int>(at) + 1;
  }
  return line;
}

// The first address of the code made from the learner's line; -1 for none.
long LineAddress(const Session& session, int line) {
  const EditorState& editor = session.editor;
  const int built = BuiltLineOf(editor, line);
  const bool assembly = editor.builtLanguage == SourceLanguage::Assembly;
  long address = -1;
  for (const SourceLine& record : session.symbols.lines()) {
    // Only records of the built language count, and the lowest address among them wins, because
    // one line may produce several pieces of code.
    if (record.line == built && record.assembly == assembly && (address < 0 || record.address < address)) {
      address = record.address;
    }
  }
  return address;
}

// Where a line of the editor may stand for code: its program is on the
// board and the text has not changed since it was built.
bool LinesUsable(const Session& session) {
  if (session.editor.boardFromEditor && session.editor.linesCurrent) return true;
  // The message names whichever of the two conditions failed.
  ShowBoardMessage(session.editor.boardFromEditor
                       ? "源程序改过了：请先按“编译”，再按行设断点。"_gbk
                       : "板子上运行的不是编辑器里的程序：请先按“编译”。"_gbk);
  return false;
}

// The code of the learner's line, for `what` to be done there; -1, said
// why, when there is none.
long CodeOfLine(const Session& session, int line, const ByteText& what) {
  if (!LinesUsable(session)) return -1;
  const long address = LineAddress(session, line);
  if (address < 0) ShowBoardMessage("第 "_gbk + Number(line) + " 行没有生成代码，不能"_gbk + what + "。"_gbk);
  return address;
}

void ToggleLineBreakpoint(int line) {
  Session& session = S();
  const long address = CodeOfLine(session, line, "在这里设断点"_gbk);
  if (address < 0) return;
  // The address fits in 16 bits, the 8051 code space. The board's breakpoint is flipped from its
  // current state, and the editor mark follows it.
  const auto at = static_cast<std::uint16_t>(address);
  const bool on = !session.board.breakpoint(at);
  session.board.SetBreakpoint(at, on);
  const int marks = tk::GetLineMarks(Editor(), line);
  tk::SetLineMarks(Editor(), line, on ? marks | tk::kLineBreakpoint : marks & ~tk::kLineBreakpoint);
  char where[8];
  // Five characters and the terminator fit in where. For example, 0x1A prints as "001AH".
  std::snprintf(where, sizeof where, "%04XH", static_cast<unsigned>(at));
  ShowBoardMessage((on ? "已在第 "_gbk : "已取消第 "_gbk) + Number(line) + " 行（地址 "_gbk + where +
                   (on ? "）设断点。"_gbk : "）的断点。"_gbk));
}

void RunToLine(int line) {
  const long address = CodeOfLine(S(), line, "运行到这里"_gbk);
  if (address >= 0) RunBoardTo(static_cast<std::uint16_t>(address));
}

void ShowMessages(const std::vector<BuildMessage>& messages, const ByteText& heading) {
  ByteText text = heading;
  int firstError = 0;
  for (const BuildMessage& message : messages) {
    text += "\r\n";
    if (message.line > 0) text += "第 "_gbk + Number(message.line) + " 行："_gbk;
    text += (message.error ? "错误："_gbk : "警告："_gbk) + message.text;
    if (!message.explanation.empty()) text += "\r\n    "_gbk + message.explanation;
    if (message.line > 0) {
      // Warnings with a line get the same kLineError mark as errors, but only errors can move the
      // caret.
      tk::SetLineMarks(Editor(), message.line, tk::GetLineMarks(Editor(), message.line) | tk::kLineError);
      if (message.error && firstError == 0) firstError = message.line;
    }
  }
  ShowBoardMessage(text);
  if (firstError > 0) tk::SetCaretLine(Editor(), firstError);
}

void Build() {
  Session& session = S();
  EditorState& editor = session.editor;
  // The toolchain is created on the first build, and only one build may run at a time.
  if (!editor.toolchain) editor.toolchain = CreateToolchain();
  if (editor.toolchain->busy()) {
    ShowBoardMessage("正在编译，请稍候。"_gbk);
    return;
  }
  const ByteText text = tk::GetText(Editor());
  tk::ClearLineMarks(Editor(), tk::kLineError);
  editor.building = editor.file.name.empty() ? "新文件"_gbk : editor.file.name;
  // Reset at the start, so that only edits made after this point make the finished build's lines
  // out of date.
  editor.changedWhileBuilding = false;
  BuildRequest request;
  request.language = editor.language;
  request.source = SourceBytes(editor.file, text);
  // The 8052 variant has 256 bytes of internal RAM; any other variant gets 128.
  request.iramSize = session.board.variant() == mcs51::Variant::k8052 ? 256 : 128;
  editor.toolchain->Start(request);
  // Recorded now, so that a later language change made by saving under a new extension does not
  // change how this build's line records are read.
  editor.builtLanguage = editor.language;
  tk::SetTimerPeriod(ControlNames().buildTimer, kPollMilliseconds);
  ShowBoardMessage("正在编译 "_gbk + editor.building + "……"_gbk);
}

}  // namespace

bool IsSourceFileName(std::string_view name) {
  const ByteText lower = LowerCase(name);
  // Accepts both C and assembly names. Unlike LanguageOf's list, it includes ".c" and ".h".
  for (const char* end : {".c", ".h", ".asm", ".a51", ".s", ".src", ".inc", ".s51"}) {
    if (EndsWith(lower, end)) return true;
  }
  return false;
}

void EditorCreated(Session& session) {
  for (std::size_t at = 0; at < Examples().size(); ++at) {
    const Example& example = Examples()[at];
    tk::SetGridCell(ControlNames().files, static_cast<int>(at), 0, example.fileName);
    tk::SetGridCell(ControlNames().files, static_cast<int>(at), 1, example.caption);
  }
  session.editor.file = NewSource(NewText());
  tk::SetText(Editor(), NewText());
  ShowFileName(session.editor);
  ShowKeptFiles(session);
}

void ShowKeptFiles(Session& session) {
  const std::vector<ByteText> kept = tk::GetKeptFiles();
  const ByteText& grid = ControlNames().keptFiles;
  // Any pending 移除 confirmation is dropped whenever the list is redrawn.
  session.editor.forgetArmed.clear();
  if (kept.empty()) {
    // The placeholder row has no entry in kept, so ClickKeptFile's bounds check ignores clicks on
    // it.
    tk::SetGridRows(grid, 1);
    tk::SetGridCell(grid, 0, 0, "（还没有打开或保存过文件）"_gbk);
    tk::SetGridCell(grid, 0, 1, ByteText());
    return;
  }
  tk::SetGridRows(grid, static_cast<int>(kept.size()));
  for (std::size_t row = 0; row < kept.size(); ++row) {
    tk::SetGridCell(grid, static_cast<int>(row), 0, kept[row]);
    tk::SetGridCell(grid, static_cast<int>(row), 1, "移除"_gbk);
  }
}

void OpenInEditor(Session& session, const ByteText& name, std::string_view bytes) {
  OpenedSource opened = OpenSource(name, bytes);
  // If the bytes cannot be read, the editor keeps what it has.
  if (!opened.ok) {
    ShowBoardMessage(opened.message);
    return;
  }
  // Chosen with 打开… the learner already agreed to replace the changes;
  // dropped, the file waits for a second drop like any other replacement.
  if (!MayReplace(session.editor, "打开或拖入这个文件")) return;
  Hold(session, std::move(opened.file), LanguageOf(name));
  ShowBoardMessage("已打开 "_gbk + name + "（"_gbk + EncodingName(session.editor.file.encoding) +
                   "）。按“编译”编译并运行。"_gbk + (opened.message.empty() ? ByteText() : "\r\n"_gbk + opened.message));
}

void PollBuild(Session& session) {
  EditorState& editor = session.editor;
  if (!editor.toolchain) return;
  std::optional<BuildResult> result = editor.toolchain->Poll();
  if (!result) return;
  // Stops the polling timer that Build started.
  tk::SetTimerPeriod(ControlNames().buildTimer, 0);
  const std::vector<BuildMessage>& messages = result->report.messages;
  if (!result->ok) {
    ShowMessages(messages, "编译 "_gbk + editor.building + " 没有成功（板子上原来的程序不变）："_gbk);
    // When the failed build produced no parsed messages, the raw tool output is shown instead.
    if (messages.empty()) ShowBoardMessage("编译 "_gbk + editor.building + " 没有成功：\r\n"_gbk + result->output);
    return;
  }
  // If loading fails, nothing below runs, and boardFromEditor and the line map keep their earlier
  // values.
  if (!LoadBuiltProgram(editor.building, result->ihx, result->cdb)) return;
  editor.boardFromEditor = true;
  editor.originalLine = result->report.originalLine;
  // A change typed while the build ran makes its lines out of date.
  editor.linesCurrent = !editor.changedWhileBuilding;
  tk::ClearLineMarks(Editor(), tk::kLineBreakpoint | tk::kLineCurrent);
  editor.currentLine = 0;
  if (!messages.empty()) ShowMessages(messages, "编译 "_gbk + editor.building + " 成功，有警告；已在板子上运行："_gbk);
}

bool StepByLine(Session& session) {
  EditorState& editor = session.editor;
  // Returns false, leaving the step to the caller, unless the editor page is showing a current C
  // build on the board.
  if (tk::GetTabPage(ControlNames().pages) != kEditorPage || !editor.boardFromEditor || !editor.linesCurrent ||
      editor.builtLanguage != SourceLanguage::C) {
    return false;
  }
  const SourceLine* here = session.symbols.LineAt(session.board.cpu().pc());
  std::vector<std::uint16_t> starts;
  for (const SourceLine& record : session.symbols.lines()) {
    if (record.assembly) continue;
    // Every C line's start address is a target except those of the line now executing. The board
    // therefore stops at the next different line, wherever it is. With no record at the pc, every
    // C line is a target.
    if (here != nullptr && !here->assembly && record.line == here->line && record.file == here->file) continue;
    starts.push_back(record.address);
  }
  if (starts.empty()) return false;
  session.board.RunToAny(starts);
  editor.lineStepping = true;
  return true;
}

void ShowEditorLine(Session& session) {
  EditorState& editor = session.editor;
  // The flag is consumed even when the function returns early, so it never carries over to a later
  // stop.
  const bool lineStep = std::exchange(editor.lineStepping, false);
  if (!editor.boardFromEditor || !editor.linesCurrent) return;
  int line = 0;
  if (const SourceLine* record = session.symbols.LineAt(session.board.cpu().pc());
      record != nullptr && record->assembly == (editor.builtLanguage == SourceLanguage::Assembly)) {
    line = record->line;
    if (line >= 1 && static_cast<std::size_t>(line) <= editor.originalLine.size()) {
      line = editor.originalLine[static_cast<std::size_t>(line - 1)];
    }
  }
  // The step message appears only when the run stopped because it reached a target.
  if (lineStep && line > 0 && session.board.stop().kind == Stop::Kind::kReached) {
    ShowBoardMessage("单步：已到第 "_gbk + Number(line) + " 行，下一步执行这一行。"_gbk);
  }
  if (line == editor.currentLine) return;
  if (editor.currentLine > 0) {
    tk::SetLineMarks(Editor(), editor.currentLine, tk::GetLineMarks(Editor(), editor.currentLine) & ~tk::kLineCurrent);
  }
  editor.currentLine = line;
  if (line > 0) {
    tk::SetLineMarks(Editor(), line, tk::GetLineMarks(Editor(), line) | tk::kLineCurrent);
    // The caret follows the current line only while the editor page is showing.
    if (tk::GetTabPage(ControlNames().pages) == kEditorPage) tk::SetCaretLine(Editor(), line);
  }
}

void EditorFileSaved(Session& session, const tk::EventArgs& saved) {
  EditorState& editor = session.editor;
  // A nonzero x means the save failed; y == 1 means the browser's own storage was used.
  if (saved.x != 0) {
    ShowBoardMessage("没能保存 "_gbk + saved.text +
                     (saved.y == 1 ? "：这个浏览器不让本页存文件（可能是无痕模式，或存储空间满了）。可以按“另存为…”下载成文件。"_gbk
                                   : "。"_gbk));
    return;
  }
  const ByteText text = tk::GetText(Editor());
  // The saved text becomes the file's baseline: its bytes are re-encoded, and edited is cleared.
  editor.file.bytes = SourceBytes(editor.file, text);
  editor.file.text = text;
  editor.file.name = saved.text;
  editor.edited = false;
  editor.discardArmed = false;
  const SourceLanguage language = LanguageOf(saved.text);
  // The language follows the new extension. For example, saving main.c as led.asm switches
  // highlighting to assembly; builtLanguage is left unchanged.
  if (language != editor.language) {
    editor.language = language;
    tk::SetCodeLanguage(Editor(), language == SourceLanguage::Assembly ? tk::CodeLanguage::Assembly
                                                                      : tk::CodeLanguage::C);
  }
  ShowFileName(editor);
  ShowKeptFiles(session);
  ShowBoardMessage("已保存 "_gbk + saved.text + "（"_gbk + EncodingName(editor.file.encoding) + "）"_gbk +
                   (saved.y == 1 ? "，存在这个浏览器里，列在“我的文件”中，下次打开本页还在。要存成文件，请按“另存为…”下载。"_gbk
                                 : "。"_gbk));
}

std::vector<tk::Binding> EditorBindings() {
  using tk::EventKind;
  const Names& names = ControlNames();
  return {
      tk::On(names.newButton, EventKind::Clicked, NewFile),
      tk::On(names.openButton, EventKind::Clicked, OpenFile),
      tk::On(names.saveButton, EventKind::Clicked, [] { Save(false); }),
      tk::On(names.saveAsButton, EventKind::Clicked, [] { Save(true); }),
      tk::On(names.buildButton, EventKind::Clicked, Build),
      tk::On(names.buildTimer, EventKind::Tick, [] { PollBuild(S()); }),
      tk::On(tk::kWindow, EventKind::FileSaved, [](const tk::EventArgs& saved) { EditorFileSaved(S(), saved); }),
      tk::On(names.files, EventKind::Clicked, OpenExample),
      tk::On(names.keptFiles, EventKind::Clicked, ClickKeptFile),
      tk::On(names.editor, EventKind::Changed, Changed),
      tk::On(names.editor, EventKind::Clicked, [](const tk::EventArgs& margin) { ToggleLineBreakpoint(margin.y); }),
      tk::OnKeyPressed(names.editor,
                       [](const tk::EventArgs& key) {
                         // F9 and F4 act on the editor's own line here.
                         if (key.keyCode == kF9 && key.modifiers == 0) {
                           // Only unmodified F9 and F4 are taken and return false; every other
                           // key, Shift+F9 included, returns true.
                           ToggleLineBreakpoint(tk::GetCaretLine(Editor()));
                           return false;
                         }
                         if (key.keyCode == kF4 && key.modifiers == 0) {
                           RunToLine(tk::GetCaretLine(Editor()));
                           return false;
                         }
                         return true;
                       }),
  };
}

}  // namespace board51
