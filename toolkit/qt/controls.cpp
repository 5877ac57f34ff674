/*
 * Turns one layout Control into the Qt object that carries it: CreateNativeControl switches on the
 * kind, builds the widget, timer or frame timer, and fills the matching NativeControl fields so
 * callers reach an edit box, grid, code box, shape box or tab bar through its own pointer.
 * Builders share SetColor and SetBackground for palette colours, and buttons, check boxes and
 * timers connect their Qt signals to Deliver. Every control with a widget then receives its object
 * name, an accessible name, its font and its geometry.
 */
#include "toolkit/qt/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "toolkit/qt/fonts.h"
#include "toolkit/qt/code_box.h"
#include "toolkit/qt/colors.h"
#include "toolkit/qt/edit_box.h"
#include "toolkit/qt/frame_timer.h"
#include "toolkit/qt/grid.h"
#include "toolkit/qt/picture_box.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/shape_box.h"
#include "toolkit/qt/tab_bar.h"

namespace tk::detail {
namespace {

// palette() returns a copy, so the changed role only takes effect once the palette is set back.
void SetColor(QWidget& widget, QPalette::ColorRole role, Color color) {
  QPalette palette = widget.palette();
  palette.setColor(role, ToQColor(color));
  widget.setPalette(palette);
}

// A background other than the default one is painted by the control itself.
void SetBackground(QWidget& widget, Color color, QPalette::ColorRole role = QPalette::Window) {
  // kDefaultColor leaves the style's colour. Auto-fill is turned on only for the Window role, the
  // one it fills with by default; Base and Button colours are left to the widget's own painting.
  if (color == kDefaultColor) return;
  SetColor(widget, role, color);
  widget.setAutoFillBackground(role == QPalette::Window);
}

QWidget* CreateLabel(ControlId id, const Control& control, QWidget* window) {
  auto* label = new ControlWidget<QLabel>(id, window);
  // Plain text format keeps a caption containing markup characters shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setText(ToQString(control.text));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(false);
  SetColor(*label, QPalette::WindowText, control.textColor);
  SetBackground(*label, control.backColor);
  return label;
}

NativeControl CreateEditBox(ControlId id, const Control& control, QWidget* window) {
  NativeControl entry;
  EditBox* box = nullptr;
  // A multi-line box is a TextEditBox with the control's wrap; a single-line one gets the input
  // mode and alignment, Centre giving centred text and any other alignment left.
  if (control.multiLine) {
    box = new TextEditBox(id, control.wrap, window);
  } else {
    auto* line = new LineEditBox(id, control.inputMode, window);
    line->setAlignment((control.alignment == Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    box = line;
  }
  QWidget* widget = box->widget();
  SetColor(*widget, QPalette::Text, control.textColor);
  SetBackground(*widget, control.backColor, QPalette::Base);
  // The text is set after the colours and before the box is made read-only.
  box->replaceText(ToQString(control.text));
  if (control.readOnly) box->makeReadOnly();
  entry.widget = widget;
  entry.editBox = box;
  return entry;
}

QWidget* CreateButton(ControlId id, const Control& control, QWidget* window) {
  auto* button = new ControlWidget<QPushButton>(id, window);
  button->setText(ToQString(control.text));
  // Without auto-default, Enter in the window does not press this button.
  button->setAutoDefault(false);
  SetColor(*button, QPalette::ButtonText, control.textColor);
  SetBackground(*button, control.backColor, QPalette::Button);
  QObject::connect(button, &QPushButton::clicked, [id] { Deliver({.kind = InputKind::Clicked, .control = id}); });
  return button;
}

QWidget* CreateCheckBox(ControlId id, const Control& control, QWidget* window) {
  auto* box = new ControlWidget<QCheckBox>(id, window);
  box->setText(ToQString(control.text));
  SetColor(*box, QPalette::WindowText, control.textColor);
  SetBackground(*box, control.backColor);
  QObject::connect(box, &QCheckBox::clicked, [id] { Deliver({.kind = InputKind::Clicked, .control = id}); });
  return box;
}

QWidget* CreateSlider(ControlId id, const Control& control, QWidget* window) {
  auto* slider = new ControlWidget<QSlider>(id, Qt::Horizontal, window);
  // The range is set before the value so the position is not clamped to the slider's default
  // range.
  slider->setRange(control.minimum, control.maximum);
  slider->setValue(control.position);
  slider->setPageStep(control.pageStep);
  slider->setSingleStep(control.lineStep);
  // Ticks are drawn only for a positive interval; zero or less leaves the slider without ticks.
  if (control.tickInterval > 0) {
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(control.tickInterval);
  }
  SetBackground(*slider, control.backColor);
  return slider;
}

QTimer* CreateTimer(ControlId id, const Control& control, QWidget* window) {
  auto* timer = new QTimer(window);
  // The timer is created stopped; its object name is the layout name, as widgets get below.
  timer->setObjectName(ToQString(control.name));
  timer->setTimerType(Qt::PreciseTimer);
  // QTimer never queues missed ticks: a handler that overruns the period
  // delays the next tick instead of piling ticks up.
  QObject::connect(timer, &QTimer::timeout,
                   [id] { Deliver({.kind = InputKind::Tick, .control = id, .time = ClockMilliseconds()}); });
  return timer;
}

// True only for a label, button or check box with non-empty text, the kinds whose text Qt uses as
// their accessible name.
bool ShowsItsName(const Control& control) {
  const bool showsText = control.kind == Kind::Label || control.kind == Kind::Button || control.kind == Kind::CheckBox;
  return showsText && !control.text.empty();
}

}  // namespace

NativeControl CreateNativeControl(ControlId id, const Control& control, QWidget* window) {
  NativeControl entry;
  switch (control.kind) {
    case Kind::Label: entry.widget = CreateLabel(id, control, window); break;
    // CreateEditBox fills the whole entry, widget and edit box pointer both.
    case Kind::EditBox: entry = CreateEditBox(id, control, window); break;
    case Kind::Button: entry.widget = CreateButton(id, control, window); break;
    case Kind::CheckBox: entry.widget = CreateCheckBox(id, control, window); break;
    case Kind::Slider: entry.widget = CreateSlider(id, control, window); break;
    case Kind::PictureBox: {
      auto* box = new PictureBox(id, control.picture.get(), window);
      SetBackground(*box, control.backColor);
      entry.widget = box;
      break;
    }
    case Kind::ShapeBox: {
      auto* shape = new ShapeBox(id, control.shape, control.fill, window);
      SetBackground(*shape, control.backColor);
      entry.widget = shape;
      entry.shapeBox = shape;
      break;
    }
    case Kind::Timer: entry.timer = CreateTimer(id, control, window); break;
    case Kind::FrameTimer:
      entry.frameTimer = new FrameTimer(id, window);
      entry.frameTimer->setObjectName(ToQString(control.name));
      break;
    case Kind::Grid: {
      auto* grid = new Grid(id, control, window);
      SetBackground(*grid, control.backColor, QPalette::Base);
      entry.widget = grid;
      entry.grid = grid;
      break;
    }
    // The code box is reached through both editBox and codeBox, the same object seen as either
    // interface.
    case Kind::CodeBox: {
      auto* box = new CodeBox(id, control.language, window);
      SetBackground(*box, control.backColor, QPalette::Base);
      if (control.readOnly) box->makeReadOnly();
      entry.widget = box;
      entry.editBox = box;
      entry.codeBox = box;
      break;
    }
    case Kind::TabBar: {
      auto* tabBar = new TabBar(id, control.pages, window);
      entry.widget = tabBar;
      entry.tabBar = tabBar;
      break;
    }
  }
  if (QWidget* widget = entry.widget) {
    const QString name = ToQString(control.name);
    // Tests find a control by its layout name; a screen reader and speech
    // control know it by what it shows. A label, button or check box is
    // left to Qt, which names it by its text as that text reads; a control
    // that shows no text of its own keeps its descriptive name, unless a
    // label beside it names it (a field by its caption).
    widget->setObjectName(name);
    if (!control.label.empty()) {
      widget->setAccessibleName(ToQString(control.label));
    } else if (!ShowsItsName(control)) {
      widget->setAccessibleName(name);
    }
    widget->setFont(ToQFont(control.font));
    // Absolute placement in the parent window's coordinates, taken from the control's x, y, width
    // and height.
    widget->setGeometry(control.x, control.y, control.width, control.height);
  }
  return entry;
}

}  // namespace tk::detail
