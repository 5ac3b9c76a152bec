/*
 * Makes a QLabel behave like a button. A left-button release inside it, or Space, Return or Enter,
 * emits clicked. paintEvent draws the marked frame and the focus frame over the label's own
 * painting. setMarked repaints only when the state actually changes.
 */
#include "clickablelabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace lumen {
namespace {

// Room around the picture for the two frames.
constexpr int kFrameRoom = 5;

}  // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The margin keeps the picture clear of the 2-pixel mark frame at the edge and of the focus
  // frame drawn 3 pixels in.
  setMargin(kFrameRoom);
  setAlignment(Qt::AlignCenter);
}

void ClickableLabel::setMarked(bool marked) {
  if (marked_ == marked) return;
  marked_ = marked;
  update();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Testing the release point means a press dragged off the label gives no click, as on a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Auto-repeat is ignored, so holding the key down gives one click; the key is consumed
      // either way.
      if (!event->isAutoRepeat()) emit clicked();
      event->accept();
      return;
    default:
      QLabel::keyPressEvent(event);
  }
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  QPainter painter(this);
  if (marked_) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen centred on a rectangle inset by 1 covers the outermost two pixels of the
    // label.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

}  // namespace lumen
