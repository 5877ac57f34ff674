#pragma once
// The input that is the window's wherever it arrives: a file the user chose
// in the open-file dialog or dropped on any control, and a paste while the
// focus is on no box the user can type into.

#include <string>
#include <vector>

class QEvent;
class QFileDialog;
class QKeyEvent;
class QWidget;

namespace tk::detail {

// A drag or drop (DragEnter, DragMove, Drop) carrying a local file: accepted,
// and on the drop the first local file delivered. False for any other event,
// which the widget then handles as usual (an edit box takes dropped text).
bool RouteFileDrag(QEvent* event);

// Whether the key is the platform's paste (Ctrl+V) on a widget that would
// not paste it itself: anything but an edit box the user can type into.
bool IsWindowPaste(const QKeyEvent& key, const QWidget* focus);
void DeliverClipboardPaste();

// Qt's own open-file dialog, window-modal and already open; it delivers the
// files chosen, each as its own FileReceived, and deletes itself when closed. patterns: "*.hex *.ihx", say.
QFileDialog* OpenFileDialog(QWidget* window, const std::string& title, const std::string& patterns);

// Saves as SaveFile of the toolkit says: where the file of that name came
// from or was saved before, or where Qt's save dialog says (returned, open,
// deleting itself when closed; nullptr when no dialog was needed). The
// outcome comes as FileSaved.
QFileDialog* SaveFileAs(QWidget* window, const std::string& title, const std::string& name, const std::string& bytes,
                        bool ask);

// The files of the last choice in that dialog or of the last drop, read
// again as they are now and delivered in order; false when none was chosen
// yet or none can be read now.
bool DeliverLastFilesAgain();

// The kept files of the toolkit's GetKeptFiles: the paths of the files
// chosen, dropped or saved last, kept in the user's settings for the
// program; their names (UTF-8), one delivered again by its name, one
// forgotten.
std::vector<std::string> KeptFileNames();
bool OpenKeptFile(const std::string& name);
void ForgetKeptFile(const std::string& name);

}  // namespace tk::detail
