#pragma once
// The main window's open-file dialogs.

#include <QString>

class QFileDialog;
class QWidget;

namespace app {

// A filter in the "description|pattern" form of the original dialogs, in Qt's form
// "description (pattern)": "Files (*.rom)|*.rom" gives "Files (*.rom)".
QString QtNameFilter(const QString& filter);

// An open dialog owned by `parent` for one existing file in an existing folder, read-only (no new
// folders, no renaming), resizable, showing the files of `filter` (in the original form).
QFileDialog* MakeOpenDialog(QWidget* parent, const char* filter);

}  // namespace app
