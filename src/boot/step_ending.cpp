#include "step_ending.h"

namespace boot {

const char* EndingWord(Ending ending) {
  switch (ending) {
    case Ending::Done:
      return "done";
    case Ending::Failed:
      return "failed";
    case Ending::Usage:
      return "usage";
    case Ending::FileRefused:
      return "file refused";
    case Ending::Interrupted:
      return "interrupted";
    case Ending::Cancelled:
      break;
  }
  return "cancelled";
}

int EndingStatus(Ending ending) {
  switch (ending) {
    case Ending::Done:
      return kExitDone;
    case Ending::Failed:
      return kExitFailed;
    case Ending::Usage:
      return kExitUsage;
    case Ending::FileRefused:
      return kExitFileRefused;
    case Ending::Interrupted:
    case Ending::Cancelled:
      break;
  }
  return kExitInterrupted;
}

Ending EndingOfStatus(int status) {
  switch (status) {
    case kExitDone:
      return Ending::Done;
    case kExitUsage:
      return Ending::Usage;
    case kExitFileRefused:
      return Ending::FileRefused;
    case kExitInterrupted:
      return Ending::Interrupted;
    default:
      return Ending::Failed;
  }
}

Ending WindowEnding(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done:
      return Ending::Done;
    case Outcome::Refused:
      return Ending::FileRefused;
    case Outcome::Cancelled:
    case Outcome::NotStarted:
      return Ending::Cancelled;
    case Outcome::Failed:
      break;
  }
  return Ending::Failed;
}

}  // namespace boot
