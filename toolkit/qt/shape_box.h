#pragma once
// A lamp: an ellipse, circle or rectangle with a 1 px solid black outline
// and a fill colour the program reads and writes.

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <string>

#include "toolkit/qt/control_events.h"

class QPainter;

namespace tk::detail {

class ShapeBox : public ControlWidget<QWidget> {
 public:
  ShapeBox(ControlId control, ShapeKind shape, Color fill, QWidget* parent);

  // kDefaultColor means no fill. The description is what screen readers
  // say for the fill.
  void setFill(Color fill, const std::string& description);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect outline() const;
  void drawShape(QPainter& painter) const;
  // The lamp as drawn with its current fill, from the faces drawn so far.
  const QPixmap& face();

  ShapeKind shape_;
  Color fill_;
  QHash<Color, QPixmap> faces_;
  QSize facesSize_;
  qreal facesRatio_ = 0;
};

}  // namespace tk::detail
