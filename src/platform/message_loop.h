#pragma once
// "Let pending messages be handled": how a long wait keeps the window alive and hears Cancel.

namespace platform {

class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  virtual void ProcessMessages() = 0;
};

// For programs and tests without windows.
class NoMessageLoop : public MessageLoop {
 public:
  void ProcessMessages() override {}
};

}  // namespace platform
