#pragma once
// Qt Core implementations of the small platform services.

#include <sys/types.h>

#include <QLockFile>
#include <QString>
#include <memory>
#include <string>

#include "message_loop.h"

namespace platform {

// Hands pending events to Qt: repaints, clicks on Cancel.
class QtMessageLoop : public MessageLoop {
 public:
  void ProcessMessages() override;
};

// The folder for run-time files of user `uid`: `runtimeDir` (the value of XDG_RUNTIME_DIR) when
// it is not empty, else `runtime-<uid>` in the temporary folder, a folder of that user alone.
QString UserRuntimeFolder(uid_t uid, const QString& runtimeDir);

// The single-instance lock file of the program file `programFileName` (only its file name counts)
// for user `uid`. The user id is part of the name as well, so that users never share a lock even
// when they share a runtime folder.
QString InstanceLockPath(const std::string& programFileName, uid_t uid, const QString& runtimeDir);

// Creates `folder` with mode 0700, or accepts it when it already is a folder (not a link) owned by
// this process's user, bringing its mode to 0700. False when the folder cannot be made private.
bool MakePrivateFolder(const QString& folder);

// When XDG_RUNTIME_DIR is unset, creates this user's private runtime folder and sets the variable
// to it, so that Qt, which looks into that folder while QApplication starts, does not warn about
// the missing variable. Called before QApplication is constructed. Leaves the variable unset when
// the folder cannot be made private, and Qt then warns as it would have anyway.
void ProvideRuntimeFolder();

// One running copy per program file name and user: the first copy holds a lock file named after
// the program and the user, in the user's runtime folder; a second copy fails to take it. A lock
// that cannot be created at all (an unusable folder) does not count as another copy.
class SingleInstance {
 public:
  // For this process's user and XDG_RUNTIME_DIR.
  explicit SingleInstance(const std::string& programFileName);
  SingleInstance(const std::string& programFileName, uid_t uid, const QString& runtimeDir);
  bool IsFirst() const { return first_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool first_ = false;
};

}  // namespace platform
