#pragma once
// A tab bar: one tab a page. The core shows and hides the controls on the
// pages; the user's choice of a tab comes back as Clicked with x the page,
// the program's as nothing.

#include <QTabBar>
#include <vector>

#include "toolkit/qt/control_events.h"

namespace tk::detail {

class TabBar : public ControlWidget<QTabBar> {
 public:
  TabBar(ControlId control, const std::vector<ByteText>& pages, QWidget* parent);

  void setPage(int page);

 private:
  bool programChange_ = false;
};

}  // namespace tk::detail
