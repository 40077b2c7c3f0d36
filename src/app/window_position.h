#pragma once
// Where windows appear: the main window and the port dialogs at the centre of the screen, the
// progress window at the centre of the main window.

class QWidget;

namespace app {

// Moves the top-level `window` so that its outer frame is centred on the available area of its
// screen.
void CentreOnScreen(QWidget& window);
// Moves `window` so that it is centred on `over`; on the screen when `over` is null or hidden.
void CentreOver(QWidget& window, const QWidget* over);

}  // namespace app
