#pragma once
// The top-level window: fixed size, close box and system menu only. Its own
// keys (when no control holds the focus), the clicks on its free client area,
// the files dropped on it and its close go to the core as the window's input.

#include <QWidget>
#include <string>

namespace tk::detail {

class FormWindow : public QWidget {
 public:
  FormWindow();

  // Shows the caption exactly as written.
  void setCaption(const std::string& caption);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool focusIsOnWindow() const;
};

}  // namespace tk::detail
