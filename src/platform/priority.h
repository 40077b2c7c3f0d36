#pragma once
// Raising the process and thread priority around a send. Best effort: on Linux it needs privileges
// that a user normally lacks, and a refusal is not an error.

#include <string>

namespace platform {

class Priority {
 public:
  virtual ~Priority() = default;
  // Saves the current priority and raises it for a send.
  virtual void Raise() = 0;
  // Puts back what the last Raise saved: the thread's priority first, then the process's.
  virtual void Restore() = 0;
};

// The real one: real-time scheduling of the calling thread where permitted, else its nice value.
// The real-time level is a moderate one (kRealTimeLevel, round-robin; the level audio servers
// take): above every normal thread, so the echo is read in time, but below the kernel's interrupt
// threads (50) and far from the highest (99); a thread or a slot that runs while it is raised
// cannot shut out the machine's own work.
// A restore that the system refuses is tried once more; if it is refused again, the thread is
// put to normal time-sharing (always permitted), real time is not asked for again, and the
// failure is reported.
class SystemPriority : public Priority {
 public:
  static constexpr int kRealTimeLevel = 20;

  void Raise() override;
  void Restore() override;

 protected:
  // The calls that change the calling thread's scheduling, true when done; a test refuses some.
  virtual bool SetThreadScheduling(int policy, int priority);
  virtual bool SetNice(int value);
  // Tells the user that the priority could not be put back; one line on standard error.
  virtual void ReportRestoreFailure(const std::string& text);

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
