#pragma once
#include <QLabel>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace lumen {

// A picture that acts like a button, as the flags of the language tab do: a
// left click, or Space, Return or Enter while it has the keyboard focus (Tab
// reaches it). A marked picture (the language in use) wears a frame in the
// highlight colour; the focus shows as a dotted frame inside it.
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

  void setMarked(bool marked);
  bool isMarked() const { return marked_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool marked_ = false;
};

}  // namespace lumen
