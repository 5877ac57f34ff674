#include "toolkit/qt/window_input.h"


#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "toolkit/backend.h"
#include "toolkit/qt/qt_text.h"

namespace tk::detail {
namespace {

// Where each file the user chose, dropped or saved lies, by its name: saved
// again, it goes back there.
QMap<QString, QString>& KnownPaths() {
  static QMap<QString, QString> paths;
  return paths;
}


// The kept files: their paths, newest first, in the user's settings for
// this program (~/.config/mcu-teaching-tools/PROGRAM.conf), read afresh
// each time so that two windows of a program keep one list.
constexpr auto kKeptFilesKey = "keptFiles";

QStringList KeptPaths() {
  QSettings settings(QStringLiteral("mcu-teaching-tools"), QCoreApplication::applicationName());
  return settings.value(kKeptFilesKey).toStringList();
}

void SetKeptPaths(const QStringList& paths) {
  QSettings settings(QStringLiteral("mcu-teaching-tools"), QCoreApplication::applicationName());
  settings.setValue(kKeptFilesKey, paths);
}

// The path of the kept file of that name; empty if none.
QString KeptPath(const QString& name) {
  for (const QString& path : KeptPaths()) {
    if (QFileInfo(path).fileName() == name) return path;
  }
  return {};
}

QStringList KeptPathsWithout(const QString& name) {
  QStringList paths = KeptPaths();
  paths.removeIf([&name](const QString& path) { return QFileInfo(path).fileName() == name; });
  return paths;
}

void Forget(const QString& name) { SetKeptPaths(KeptPathsWithout(name)); }

// A file read or written joins the kept files at the front; one name, one
// place, as saving goes by the name.
void Keep(const QString& path) {
  const QFileInfo file(path);
  QStringList paths = KeptPathsWithout(file.fileName());
  paths.prepend(file.absoluteFilePath());
  while (paths.size() > kMaxKeptFiles) paths.removeLast();
  SetKeptPaths(paths);
}

// The first local file among the URLs a drag carries; empty if none.
QString DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

// A file that cannot be read (gone, a folder, not allowed) delivers nothing:
// the program hears of files, and a file it never got is like a dialog
// cancelled. A larger file than the programs take is read one byte past
// their limit, so that they can tell it is too big.
bool DeliverFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.read(static_cast<qint64>(kMaxFileBytes) + 1);
  if (file.error() != QFileDevice::NoError) return false;
  KnownPaths()[QFileInfo(path).fileName()] = QFileInfo(path).absoluteFilePath();
  Keep(path);
  Deliver({.kind = InputKind::FileReceived, .text = ToUtf8(QFileInfo(path).fileName()), .bytes = bytes.toStdString()});
  return true;
}

// The files of the last choice or drop, to be read again.
QStringList& LastFiles() {
  static QStringList files;
  return files;
}

bool TakesTyping(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) return !text->isReadOnly();
  return false;
}

}  // namespace

bool RouteFileDrag(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      break;
    default:
      return false;
  }
  auto* drag = static_cast<QDropEvent*>(event);
  const QString path = DraggedFile(drag->mimeData());
  if (path.isEmpty()) return false;
  // A copy: the file stays where it was.
  if (drag->possibleActions().testFlag(Qt::CopyAction)) {
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
  } else {
    drag->acceptProposedAction();
  }
  if (event->type() == QEvent::Drop) {
    LastFiles() = {path};
    DeliverFile(path);
  }
  return true;
}

bool IsWindowPaste(const QKeyEvent& key, const QWidget* focus) {
  return key.matches(QKeySequence::Paste) && !TakesTyping(focus);
}

void DeliverClipboardPaste() {
  // Nothing to paste is no paste, as in an edit box.
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  Deliver({.kind = InputKind::Pasted, .text = ToUtf8(text)});
}

QFileDialog* OpenFileDialog(QWidget* window, const std::string& title, const std::string& patterns) {
  auto* dialog = new QFileDialog(window, ToQString(title));
  // Qt's own dialog rather than the desktop's: the same on every desktop,
  // and it can be shown without waiting for it.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  QStringList filters;
  if (!patterns.empty()) filters << ToQString(patterns);
  filters << QStringLiteral("所有文件 (*)");
  dialog->setNameFilters(filters);
  // The folder the files chosen or dropped last came from: a learner
  // rebuilding a program picks it again from there.
  if (!LastFiles().isEmpty()) dialog->setDirectory(QFileInfo(LastFiles().front()).absolutePath());
  // Delivered once the dialog has closed and finished with itself, so that
  // a handler may open it again or close the window; several files one by
  // one, in the order chosen.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty()) return;
    LastFiles() = chosen;
    for (const QString& path : chosen) KnownPaths()[QFileInfo(path).fileName()] = QFileInfo(path).absoluteFilePath();
    QTimer::singleShot(0, QCoreApplication::instance(), [chosen] {
      for (const QString& path : chosen) DeliverFile(path);
    });
  });
  dialog->open();
  return dialog;
}

namespace {

void WriteAndReport(const QString& path, const std::string& bytes) {
  QSaveFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       file.commit();
  const QString name = QFileInfo(path).fileName();
  if (written) {
    KnownPaths()[name] = QFileInfo(path).absoluteFilePath();
    Keep(path);
  }
  // Reported once the input that asked is over, as a dialog's answer is.
  QTimer::singleShot(0, QCoreApplication::instance(), [name, written] {
    Deliver({.kind = InputKind::FileSaved, .x = written ? 0 : 1, .text = ToUtf8(name)});
  });
}

}  // namespace

QFileDialog* SaveFileAs(QWidget* window, const std::string& title, const std::string& name, const std::string& bytes,
                        bool ask) {
  const QString wanted = ToQString(name);
  const auto known = KnownPaths().constFind(wanted);
  if (!ask && known != KnownPaths().constEnd()) {
    WriteAndReport(known.value(), bytes);
    return nullptr;
  }
  auto* dialog = new QFileDialog(window, ToQString(title));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters({QStringLiteral("所有文件 (*)")});
  if (known != KnownPaths().constEnd()) {
    dialog->setDirectory(QFileInfo(known.value()).absolutePath());
  } else if (!LastFiles().isEmpty()) {
    dialog->setDirectory(QFileInfo(LastFiles().front()).absolutePath());
  }
  dialog->selectFile(wanted);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, bytes](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty()) return;
    WriteAndReport(chosen.front(), bytes);
  });
  dialog->open();
  return dialog;
}

bool DeliverLastFilesAgain() {
  bool delivered = false;
  for (const QString& path : QStringList(LastFiles())) delivered = DeliverFile(path) || delivered;
  return delivered;
}

std::vector<std::string> KeptFileNames() {
  std::vector<std::string> names;
  for (const QString& path : KeptPaths()) names.push_back(ToUtf8(QFileInfo(path).fileName()));
  return names;
}

bool OpenKeptFile(const std::string& name) {
  const QString path = KeptPath(ToQString(name));
  if (path.isEmpty()) return false;
  if (!DeliverFile(path)) {
    Forget(ToQString(name));
    return false;
  }
  LastFiles() = {path};
  return true;
}

void ForgetKeptFile(const std::string& name) { Forget(ToQString(name)); }

}  // namespace tk::detail
