#include "toolkit/qt/qt_backend.h"

#include "toolkit/qt/code_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include "toolkit/qt/code_box.h"
#include "toolkit/qt/fonts.h"
#include "toolkit/qt/edit_box.h"
#include "toolkit/qt/form_window.h"
#include "toolkit/qt/frame_timer.h"
#include "toolkit/qt/grid.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/shape_box.h"
#include "toolkit/qt/tab_bar.h"
#include "toolkit/qt/visual_style.h"
#include "toolkit/qt/window_input.h"

namespace tk {

std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<detail::QtBackend>(); }

namespace detail {

void QtBackend::Initialise(int& argc, char** argv) {
  if (QApplication::instance()) return;
  {
    const FontConfigurationPreload preload;
    // Lives as long as the process and is never destroyed: destroying it
    // among the static destructors at exit would outlive the Qt state it
    // needs. QApplication keeps a reference to argc, which outlives it too.
    new QApplication(argc, argv);
  }
  // The window's close ends the loop (RunEventLoop), not Qt's own rule.
  QApplication::setQuitOnLastWindowClosed(false);
  // One style everywhere, so that the windows look the same on every desktop.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QApplication::setPalette(QApplication::style()->standardPalette());
  InstallFonts();
  // What Qt itself shows (the file dialog, an edit box's menu) speaks the
  // programs' Chinese, whatever the desktop's own language.
  auto* translator = new QTranslator(QApplication::instance());
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
  // The ticks' clock counts from the program's start.
  ClockMilliseconds();
}

// The narrow arrangement is for a screen narrower than the window, which on
// a desktop hardly happens; a window taller than the screen is left to the
// window manager.
void QtBackend::CreateWindow(const std::string& caption, int clientWidth, int clientHeight, int narrowWidth,
                             int narrowHeight) {
  DestroyWindow();
  const QScreen* screen = QGuiApplication::primaryScreen();
  narrow_ = narrowWidth > 0 && narrowHeight > 0 && screen &&
            screen->availableGeometry().width() < clientWidth + kFrameLeft + kFrameRight;
  window_ = new FormWindow();
  window_->setCaption(caption);
  if (narrow_) {
    window_->setFixedSize(narrowWidth, narrowHeight);
  } else {
    window_->setFixedSize(clientWidth, clientHeight);
  }
}

void QtBackend::CreateControl(ControlId id, const Control& row) {
  if (static_cast<std::size_t>(id) >= controls_.size()) controls_.resize(static_cast<std::size_t>(id) + 1);
  NativeControl& entry = controls_[static_cast<std::size_t>(id)];
  entry = CreateNativeControl(id, row, window_);
  if (narrow_ && entry.widget) entry.widget->setGeometry(row.narrow.x, row.narrow.y, row.narrow.width, row.narrow.height);
}

bool QtBackend::TakesFocus(ControlId id) {
  const QWidget* widget = native(id).widget;
  return widget && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled();
}

void QtBackend::SetFocus(ControlId id) {
  if (QWidget* widget = native(id).widget) widget->setFocus(Qt::OtherFocusReason);
}

// Centres the outer rectangle on the screen and puts the client area where
// the notional frame puts it: without a window manager nobody else would
// place the window.
void QtBackend::ShowCentred(int outerWidth, int outerHeight) {
  if (narrow_) {
    outerWidth = window_->width() + kFrameLeft + kFrameRight;
    outerHeight = window_->height() + kFrameTop + kFrameBottom;
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    const int left = available.x() + (available.width() - outerWidth) / 2;
    const int top = available.y() + (available.height() - outerHeight) / 2;
    window_->setGeometry(left + kFrameLeft, top + kFrameTop, window_->width(), window_->height());
  }
  window_->show();
  window_->activateWindow();
}

void QtBackend::HideWindow() {
  // The dialog belongs to the window and closes with it, choosing nothing.
  if (fileDialog_ && fileDialog_->isVisible()) fileDialog_->reject();
  if (window_) window_->hide();
}

void QtBackend::DestroyWindow() {
  controls_.clear();
  delete window_.data();
}

bool QtBackend::RunLoop() {
  QEventLoop loop;
  runningLoop_ = &loop;
  loop.exec();
  runningLoop_ = nullptr;
  return true;
}

void QtBackend::QuitLoop() {
  if (runningLoop_) runningLoop_->quit();
}

void QtBackend::Post(std::function<void()> task) { QTimer::singleShot(0, QApplication::instance(), std::move(task)); }

void QtBackend::SetCaption(const std::string& caption) { window_->setCaption(caption); }

int QtBackend::ClientHeight() { return window_->height(); }

void QtBackend::SetClientHeight(int height) { window_->setFixedSize(window_->width(), height); }

void QtBackend::SetVisualStyle(int style) { ApplyVisualStyle(style); }

std::string QtBackend::Text(ControlId id) { return native(id).editBox->utf8Text(); }

void QtBackend::SetText(ControlId id, const std::string& text) { native(id).editBox->replaceText(ToQString(text)); }

void QtBackend::AppendText(ControlId id, const std::string& text) { native(id).editBox->append(ToQString(text)); }

void QtBackend::Select(ControlId id, int from, int to) { native(id).editBox->select(from, to); }

void QtBackend::SetCodeLanguage(ControlId id, CodeLanguage language) { native(id).codeBox->setLanguage(language); }

void QtBackend::SetLineMarks(ControlId id, int line, int marks) { native(id).codeBox->setLineMarks(line, marks); }

int QtBackend::CaretLine(ControlId id) { return native(id).codeBox->caretLine(); }

void QtBackend::SetCaretLine(ControlId id, int line) { native(id).codeBox->setCaretLine(line); }

void QtBackend::SetFill(ControlId id, Color fill, const std::string& description) {
  native(id).shapeBox->setFill(fill, description);
}

bool QtBackend::Checked(ControlId id) { return static_cast<QCheckBox*>(native(id).widget)->isChecked(); }

// A QCheckBox says clicked only for the user's own clicks: setting it
// raises nothing.
void QtBackend::SetChecked(ControlId id, bool checked) {
  static_cast<QCheckBox*>(native(id).widget)->setChecked(checked);
}

int QtBackend::SliderPosition(ControlId id) { return static_cast<QSlider*>(native(id).widget)->value(); }

void QtBackend::StartTimer(ControlId id, int period) { native(id).timer->start(period); }

void QtBackend::StopTimer(ControlId id) { native(id).timer->stop(); }

void QtBackend::StartFrameTimer(ControlId id) { native(id).frameTimer->start(); }

void QtBackend::StopFrameTimer(ControlId id) { native(id).frameTimer->stop(); }

void QtBackend::ChooseFile(const std::string& title, const std::string& patterns) {
  // One dialog at a time: asked again, the open one comes to the front.
  if (fileDialog_ && fileDialog_->isVisible()) {
    fileDialog_->raise();
    fileDialog_->activateWindow();
    return;
  }
  fileDialog_ = OpenFileDialog(window_, title, patterns);
}

// The desktop can read a file again by its path: the dialog only when none
// of the last files is there any more.
void QtBackend::ChooseFileAgain(const std::string& title, const std::string& patterns) {
  if (!DeliverLastFilesAgain()) ChooseFile(title, patterns);
}

void QtBackend::SaveFile(const std::string& title, const std::string& name, const std::string& bytes, bool ask) {
  if (fileDialog_ && fileDialog_->isVisible()) {
    fileDialog_->raise();
    fileDialog_->activateWindow();
    return;
  }
  if (QFileDialog* dialog = SaveFileAs(window_, title, name, bytes, ask)) fileDialog_ = dialog;
}

std::vector<std::string> QtBackend::KeptFiles() { return KeptFileNames(); }

bool QtBackend::OpenKeptFile(const std::string& name) { return detail::OpenKeptFile(name); }

void QtBackend::ForgetKeptFile(const std::string& name) { detail::ForgetKeptFile(name); }

QWidget* QtBackend::window() const { return window_; }

QWidget* QtBackend::widget(ControlId id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= controls_.size()) return nullptr;
  return controls_[static_cast<std::size_t>(id)].widget;
}

QWidget* QtBackend::settledWidget(ControlId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= controls_.size()) return nullptr;
  if (EditBox* box = native(id).editBox) box->settle();
  return native(id).widget;
}

NativeControl& QtBackend::native(ControlId id) { return controls_.at(static_cast<std::size_t>(id)); }

// A slider raises no event of its own for these: the core hears of a
// slider only through the user's mouse and keys.
void QtBackend::SetSliderRange(ControlId id, int minimum, int maximum) {
  static_cast<QSlider*>(native(id).widget)->setRange(minimum, maximum);
}

void QtBackend::SetSliderPosition(ControlId id, int position) {
  static_cast<QSlider*>(native(id).widget)->setValue(position);
}

void QtBackend::SetGridRows(ControlId id, int rows) { native(id).grid->setRows(rows); }

void QtBackend::SetGridCell(ControlId id, int row, int column, const std::string& text, int marks,
                            const std::string& description) {
  native(id).grid->setCell(row, column, ToQString(text), marks, ToQString(description));
}

void QtBackend::SetGridTop(ControlId id, int row) { native(id).grid->setTop(row); }

void QtBackend::SetGridCurrent(ControlId id, int row, int column) { native(id).grid->setCurrent(row, column); }

void QtBackend::SetGridEditable(ControlId id, bool editable) { native(id).grid->setEditable(editable); }

void QtBackend::SetTabPage(ControlId id, int page) { native(id).tabBar->setPage(page); }

void QtBackend::SetVisible(ControlId id, bool visible) {
  if (QWidget* widget = native(id).widget) widget->setVisible(visible);
}

}  // namespace detail
}  // namespace tk
