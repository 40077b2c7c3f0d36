/*
 * Maps each Ending to its word and exit status through one table indexed by the enumeration's
 * value, and maps back from a command line status or a window step's Outcome, so both programs
 * record an ending the same way.
 */
#include "step_ending.h"

#include <cstddef>

namespace boot {

namespace {

// Each ending's word and exit status, in the order of the enumeration.
struct EndingFacts {
  const char* word;
  int status;
};
constexpr EndingFacts kEndings[] = {
    {"done", kExitDone},
    {"failed", kExitFailed},
    {"usage", kExitUsage},
    {"file refused", kExitFileRefused},
    {"interrupted", kExitInterrupted},
    {"cancelled", kExitInterrupted},
};
// Cancelled is the last enumerator, so the table must have Cancelled + 1 rows; a missing row fails
// to compile, but rows in the wrong order do not.
static_assert(sizeof kEndings / sizeof kEndings[0] == static_cast<size_t>(Ending::Cancelled) + 1,
              "one entry for each ending");

}  // namespace

const char* EndingWord(Ending ending) {
  return kEndings[static_cast<size_t>(ending)].word;
}

int EndingStatus(Ending ending) {
  return kEndings[static_cast<size_t>(ending)].status;
}

// Interrupted and Cancelled share status 130, so 130 always reads back as Interrupted; 1 and any
// unlisted status fall to Failed.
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
