/*
 * Adapts a Qt widget to the ini store's placement interface. State is coded 0 for normal, 1 for
 * minimised and 2 for maximised, and position and size are read and written as those of the outer
 * frame.
 */
#include "form_placement.h"

#include <QWidget>

namespace app {

int FormPlacement::State() const {
  // Minimised is checked first, so a window flagged both ways reports 1.
  if (window_.isMinimized()) return 1;
  if (window_.isMaximized()) return 2;
  return 0;
}

void FormPlacement::SetState(int state) {
  // Both flags are cleared first so that the result never carries both, and any other state bits
  // are kept.
  Qt::WindowStates states = window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == 1) states |= Qt::WindowMinimized;
  if (state == 2) states |= Qt::WindowMaximized;
  window_.setWindowState(states);
}

int FormPlacement::Left() const {
  return window_.frameGeometry().x();
}
int FormPlacement::Top() const {
  return window_.frameGeometry().y();
}
int FormPlacement::Width() const {
  return window_.frameGeometry().width();
}
int FormPlacement::Height() const {
  return window_.frameGeometry().height();
}

void FormPlacement::SetLeft(int v) {
  window_.move(v, window_.frameGeometry().y());
}
void FormPlacement::SetTop(int v) {
  window_.move(window_.frameGeometry().x(), v);
}

// The frame's extra size is kept, so that Width and Height stay outer sizes.
void FormPlacement::SetWidth(int v) {
  // For example, a frame 410 wide around a 400-wide client: SetWidth(500) resizes the client to
  // 490.
  window_.resize(v - (window_.frameGeometry().width() - window_.width()), window_.height());
}
void FormPlacement::SetHeight(int v) {
  window_.resize(window_.width(), v - (window_.frameGeometry().height() - window_.height()));
}

}  // namespace app
