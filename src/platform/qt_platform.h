#pragma once
// Qt Core implementations of the small platform services.

#include <QLockFile>
#include <memory>
#include <string>

#include "message_loop.h"

namespace platform {

// Hands pending events to Qt: repaints, clicks on Cancel.
class QtMessageLoop : public MessageLoop {
 public:
  void ProcessMessages() override;
};

// One running copy per program file name: the first copy holds a lock file named after the
// program, in the user's runtime folder; a second copy fails to take it.
class SingleInstance {
 public:
  explicit SingleInstance(const std::string& programFileName);
  bool IsFirst() const { return first_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool first_ = false;
};

}  // namespace platform
