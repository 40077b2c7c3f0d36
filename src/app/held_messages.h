#pragma once
// Holds back Qt's own diagnostic messages (warnings while QApplication starts) from program start
// until the single-instance check, so that a second copy, which ends there, prints nothing. The
// first copy gets them all afterwards, in order. A fatal message is never held back.

namespace app {

class HeldMessages {
 public:
  HeldMessages();
  // Releases what is held to the handler that was installed before, unless Drop() was called.
  ~HeldMessages();
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

  void Drop() { drop_ = true; }

 private:
  bool drop_ = false;
};

}  // namespace app
