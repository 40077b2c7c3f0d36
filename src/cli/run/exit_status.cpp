/*
 * Maps an exit status to its outcome word for the result line and record; any status not listed
 * reads "failed".
 */
#include "run/exit_status.h"

namespace cli {

const char* OutcomeName(int status) {
  switch (status) {
    case kExitDone:
      return "done";
    case kExitFailed:
      return "failed";
    case kExitUsage:
      return "usage";
    case kExitFileRefused:
      return "file refused";
    case kExitInterrupted:
      return "interrupted";
    default:
      return "failed";
  }
}

}  // namespace cli
