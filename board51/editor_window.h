#pragma once
// The editor's page of the board's window: the learner's source in a code
// box, opened, saved and started anew, built by SDCC with 编译 and run on
// the board at once; the build's faults marked at their lines, the line the
// program stands on marked at each stop, breakpoints set beside the lines.

#include <memory>
#include <string_view>
#include <vector>

#include "board51/dialect.h"
#include "board51/source_file.h"
#include "board51/toolchain.h"
#include "toolkit/toolkit.h"

namespace board51 {

struct Session;

struct EditorState {
  SourceFile file;
  SourceLanguage language = SourceLanguage::C;
  bool edited = false;        // changed since it was opened or saved
  // The next open, new file or example may throw the changes away: the
  // learner was told once.
  bool discardArmed = false;
  std::unique_ptr<Toolchain> toolchain;
  ByteText building;          // the name of the file under way
  // The program on the board came from the editor's build of the text it
  // still holds: its line records tell the editor's lines.
  bool boardFromEditor = false;
  bool linesCurrent = false;
  bool changedWhileBuilding = false;
  SourceLanguage builtLanguage = SourceLanguage::C;
  std::vector<int> originalLine;  // the built text's line → the learner's line
  int currentLine = 0;            // marked as where the program stands; 0 none
  bool lineStepping = false;      // the board runs to the next C line
  // 移除 on that kept file once already: the next click takes it off.
  ByteText forgetArmed;
};

// Whether a file of this name is a source for the editor, not a program.
bool IsSourceFileName(std::string_view name);

void EditorCreated(Session& session);
// A source file chosen or dropped: into the editor.
void OpenInEditor(Session& session, const ByteText& name, std::string_view bytes);
// Each frame: a build that has finished is shown and, built, run.
void PollBuild(Session& session);
// 单步 on the editor's page, with the editor's C program on the board:
// runs to the start of the next C line reached (into a called function
// too). False when the step is the debugger's own, by instruction.
bool StepByLine(Session& session);
// At each stop: the line the program stands on.
void ShowEditorLine(Session& session);
void EditorFileSaved(Session& session, const tk::EventArgs& saved);
// 我的文件 as the platform keeps them now: after each file opened or saved.
void ShowKeptFiles(Session& session);

std::vector<tk::Binding> EditorBindings();

}  // namespace board51
