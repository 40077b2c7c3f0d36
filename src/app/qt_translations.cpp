/*
 * Loads Qt's Russian base translation into a translator on the heap and installs it
 * application-wide. Ownership passes to the application only when both steps succeed.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtGlobal>
#include <memory>

namespace app {

QTranslator* InstallQtTranslations(QCoreApplication& application, const QString& folder) {
  // An empty `folder` falls back to Qt's own translations folder.
  const QString where =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  // Held in a unique_ptr so the translator is freed when loading or installing fails.
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ru"), where) ||
      !QCoreApplication::installTranslator(translator.get())) {
    qWarning(
        "pic32boot: Qt's Russian texts (qtbase_ru.qm, package qt6-translations-l10n) are "
        "not in %s: the file dialogs speak English",
        qUtf8Printable(where));
    return nullptr;
  }
  // From here on the application owns it.
  translator->setParent(&application);
  return translator.release();
}

}  // namespace app
