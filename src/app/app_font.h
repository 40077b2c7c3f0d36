#pragma once
// The font of the windows: "MS Sans Serif" where it is installed, else the closest sans-serif
// font found, at a pixel size where every text of the fixed layouts fits its place.

#include <QFont>

namespace app {

// `points` is the size the layouts were designed for (8 for the controls, 10 for the gauge).
// The size is set in pixels, as for a 96 dpi screen, since the layouts do not scale either.
QFont WindowFont(int points, bool bold = false);

}  // namespace app
