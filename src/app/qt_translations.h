#pragma once
// Qt's own texts in the window's language. The window sets every text of its own explicitly, some
// of them in English as its users know them ("Confirm", "&Yes", "Cancel"); what Qt draws itself
// (the file dialogs, the context menus of text fields) comes from Qt's translations, in English
// unless Qt's Russian file (qtbase_ru.qm, Debian's qt6-translations-l10n) is loaded.

#include <QString>

class QCoreApplication;
class QTranslator;

namespace app {

// Loads qtbase_ru.qm from `folder` (default: Qt's translations folder) into `application`, whose
// child the translator becomes. Returns it, or null (with a warning on standard error) when the
// file is not there. Call it before the windows are made: a dialog made earlier keeps its texts
// until it is shown again.
QTranslator* InstallQtTranslations(QCoreApplication& application,
                                   const QString& folder = QString());

}  // namespace app
