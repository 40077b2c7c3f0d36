#pragma once
// Raising the process and thread priority around a send. Best effort: on Linux it needs privileges
// that a user normally lacks, and a refusal is not an error.

namespace platform {

class Priority {
 public:
  virtual ~Priority() = default;
  // Saves the current priority and raises it to the highest the system allows.
  virtual void Raise() = 0;
  // Puts back what the last Raise saved: the thread's priority first, then the process's.
  virtual void Restore() = 0;
};

// The real one: real-time scheduling of the calling thread where permitted, else its nice value.
class SystemPriority : public Priority {
 public:
  void Raise() override;
  void Restore() override;

 private:
  bool realTimeAllowed_ = true;  // false once refused
  bool niceAllowed_ = true;
  bool raisedRealTime_ = false;  // by the last Raise
  bool raisedNice_ = false;
  int niceValue_ = 0;
  int policy_ = 0;
  int schedPriority_ = 0;
};

// Counts calls; for tests.
class CountingPriority : public Priority {
 public:
  void Raise() override {
    ++raised;
    ++level;
  }
  void Restore() override {
    ++restored;
    level = 0;
  }
  int raised = 0;
  int restored = 0;
  int level = 0;  // 1 between Raise and Restore
};

}  // namespace platform
