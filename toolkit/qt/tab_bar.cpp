#include "toolkit/qt/tab_bar.h"

#include "toolkit/qt/qt_text.h"

namespace tk::detail {

TabBar::TabBar(ControlId control, const std::vector<ByteText>& pages, QWidget* parent)
    : ControlWidget<QTabBar>(control, parent) {
  programChange_ = true;
  setExpanding(false);
  setDrawBase(true);
  for (const ByteText& page : pages) addTab(ToQString(page));
  programChange_ = false;
  connect(this, &QTabBar::currentChanged, this, [this](int page) {
    if (programChange_ || page < 0) return;
    Deliver({.kind = InputKind::Clicked, .control = controlId(), .x = page});
  });
}

void TabBar::setPage(int page) {
  programChange_ = true;
  setCurrentIndex(page);
  programChange_ = false;
}

}  // namespace tk::detail
