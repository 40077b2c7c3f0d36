#include "qt_platform.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

void QtMessageLoop::ProcessMessages() {
  QCoreApplication::processEvents();
}

QString UserRuntimeFolder(uid_t uid, const QString& runtimeDir) {
  if (!runtimeDir.isEmpty()) return runtimeDir;
  return QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(uid);
}

QString InstanceLockPath(const std::string& programFileName, uid_t uid, const QString& runtimeDir) {
  const QString name = QFileInfo(QString::fromStdString(programFileName)).fileName();
  return UserRuntimeFolder(uid, runtimeDir) + '/' + name + '-' + QString::number(uid) +
         QStringLiteral(".instance.lock");
}

bool MakePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  // lstat: a link planted under the expected name is not followed into someone else's folder.
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  // The process's umask may have taken bits off the owner's; Qt also insists on exactly 0700.
  return (info.st_mode & 07777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

void ProvideRuntimeFolder() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QString folder = UserRuntimeFolder(::getuid(), QString());
  if (MakePrivateFolder(folder)) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

SingleInstance::SingleInstance(const std::string& programFileName)
    : SingleInstance(programFileName, ::getuid(), qEnvironmentVariable("XDG_RUNTIME_DIR")) {}

SingleInstance::SingleInstance(const std::string& programFileName, uid_t uid,
                               const QString& runtimeDir) {
  // The runtime folder named by the session already exists; the fallback is created private.
  const QString folder = UserRuntimeFolder(uid, runtimeDir);
  const bool folderReady =
      runtimeDir.isEmpty() ? MakePrivateFolder(folder) : QDir().mkpath(folder);
  if (!folderReady) {
    // No folder of this user's to lock in: a lock elsewhere could be held by anyone, so none is
    // taken and this copy runs.
    first_ = true;
    return;
  }
  lock_ = std::make_unique<QLockFile>(InstanceLockPath(programFileName, uid, runtimeDir));
  lock_->setStaleLockTime(0);  // only a crashed copy's lock is stale, and that Qt detects by pid
  // Only a lock held by a running copy stops this one; a lock file that cannot be written at all
  // would otherwise end every start silently.
  first_ = lock_->tryLock(0) || lock_->error() != QLockFile::LockFailedError;
}

}  // namespace platform
