#pragma once
// The toolkit on Qt 6 Widgets: native controls for the rows of a layout, and
// Qt's input translated into the toolkit's neutral input in one place
// (control_events.cpp for the controls, form_window.cpp for the window).

#include <QPointer>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/qt/controls.h"

class QEventLoop;
class QFileDialog;

namespace tk::detail {

class FormWindow;

class QtBackend : public Backend {
 public:
  void Initialise(int& argc, char** argv) override;

  void CreateWindow(const std::string& caption, int clientWidth, int clientHeight, int narrowWidth,
                    int narrowHeight) override;
  void CreateControl(ControlId id, const Control& row) override;
  bool TakesFocus(ControlId id) override;
  void SetFocus(ControlId id) override;
  void ShowCentred(int outerWidth, int outerHeight) override;
  void HideWindow() override;
  void DestroyWindow() override;
  bool RunLoop() override;
  void QuitLoop() override;
  void Post(std::function<void()> task) override;

  void SetCaption(const std::string& caption) override;
  int ClientHeight() override;
  void SetClientHeight(int height) override;
  void SetVisualStyle(int style) override;

  std::string Text(ControlId id) override;
  void SetText(ControlId id, const std::string& text) override;
  void AppendText(ControlId id, const std::string& text) override;
  void Select(ControlId id, int from, int to) override;
  void SetCodeLanguage(ControlId id, CodeLanguage language) override;
  void SetLineMarks(ControlId id, int line, int marks) override;
  int CaretLine(ControlId id) override;
  void SetCaretLine(ControlId id, int line) override;

  void SetFill(ControlId id, Color fill, const std::string& description) override;
  bool Checked(ControlId id) override;
  void SetChecked(ControlId id, bool checked) override;
  int SliderPosition(ControlId id) override;
  void StartTimer(ControlId id, int period) override;
  void StopTimer(ControlId id) override;
  void StartFrameTimer(ControlId id) override;
  void StopFrameTimer(ControlId id) override;
  void ChooseFile(const std::string& title, const std::string& patterns) override;
  void ChooseFileAgain(const std::string& title, const std::string& patterns) override;
  void SaveFile(const std::string& title, const std::string& name, const std::string& bytes, bool ask) override;
  std::vector<std::string> KeptFiles() override;
  bool OpenKeptFile(const std::string& name) override;
  void ForgetKeptFile(const std::string& name) override;
  void SetSliderRange(ControlId id, int minimum, int maximum) override;
  void SetSliderPosition(ControlId id, int position) override;
  void SetGridRows(ControlId id, int rows) override;
  void SetGridCell(ControlId id, int row, int column, const std::string& text, int marks,
                   const std::string& description) override;
  void SetGridTop(ControlId id, int row) override;
  void SetGridCurrent(ControlId id, int row, int column) override;
  void SetGridEditable(ControlId id, bool editable) override;
  void SetTabPage(ControlId id, int page) override;
  void SetVisible(ControlId id, bool visible) override;

  // For the test hooks: the window and the widget of a control (nullptr for
  // timers and unknown ids).
  QWidget* window() const;
  QWidget* widget(ControlId id) const;
  // The widget with every operation written so far shown in it.
  QWidget* settledWidget(ControlId id);

 private:
  NativeControl& native(ControlId id);

  QPointer<FormWindow> window_;
  QPointer<QFileDialog> fileDialog_;  // the one ChooseFile opened last
  std::vector<NativeControl> controls_;
  QEventLoop* runningLoop_ = nullptr;
  bool narrow_ = false;  // the window shows its narrow arrangement
};

}  // namespace tk::detail
