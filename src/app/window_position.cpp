/*
 * Centres a window by moving its outer frame to the middle of a rectangle: a screen's available
 * area, or the frame of another visible window.
 */
#include "window_position.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace app {
namespace {

void CentreOn(QWidget& window, const QRect& area) {
  const QRect frame = window.frameGeometry();
  window.move(area.x() + (area.width() - frame.width()) / 2,
              area.y() + (area.height() - frame.height()) / 2);
}

}  // namespace

void CentreOnScreen(QWidget& window) {
  // A window not yet on a screen uses the primary screen; with no screen at all it is left where
  // it is.
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen) CentreOn(window, screen->availableGeometry());
}

void CentreOver(QWidget& window, const QWidget* over) {
  if (over && over->isVisible()) {
    CentreOn(window, over->frameGeometry());
  } else {
    CentreOnScreen(window);
  }
}

}  // namespace app
