#include "qt_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

void QtMessageLoop::ProcessMessages() {
  QCoreApplication::processEvents();
}

SingleInstance::SingleInstance(const std::string& programFileName) {
  // The user's runtime folder keeps copies of different users apart; without one (a bare session)
  // the temporary folder serves, without Qt's warning about the missing variable.
  QString folder = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                       ? QDir::tempPath()
                       : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  const QString name = QFileInfo(QString::fromStdString(programFileName)).fileName();
  lock_ = std::make_unique<QLockFile>(folder + "/" + name + ".instance.lock");
  lock_->setStaleLockTime(0);  // only a crashed copy's lock is stale, and that Qt detects by pid
  first_ = lock_->tryLock(0);
}

}  // namespace platform
