/*
 * Runs one device's job as a command and fills the record and the JSON result for it. The job is
 * either an upload step through RunDeviceStep or a service visit with the same firmware bytes. The
 * returned status becomes the pass or fail verdict. On failure it also yields a single reason, and
 * the device's USB serial number goes back to the station through DeviceFlags.
 */
#include "station/station_job.h"

#include "boot_texts.h"
#include "digest.h"
#include "run/device_step.h"
#include "run/exit_status.h"
#include "text_escape.h"
#include "upload.h"
#include "visit/service_visit.h"

namespace cli {

StationJob::StationJob(const StationOptions& options, std::string firmware,
                       std::vector<uint8_t> bytes, DeviceFlags& flags)
    : options_(options), firmware_(std::move(firmware)), bytes_(std::move(bytes)), flags_(flags) {}

int StationJob::Run(CommandContext& context) const {
  context.record.firmwareFile = firmware_;
  // Digest of the bytes actually passed in, which may come from a fresh re-read.
  context.record.firmwareDigest = platform::DigestOf(bytes_);
  context.result.insert("firmware", QString::fromStdString(firmware_));
  int status = kExitFailed;
  if (options_.job == StationJobKind::kUpload) {
    context.result.insert("job", "upload");
    DeviceStep step;
    step.file = NamedFile{firmware_, bytes_};
    step.run = [](boot::StepEnv& env) { return boot::Upload(env); };
    step.interruptedText = UploadInterruptedText;
    const StepRun run = RunDeviceStep(context, std::move(step));
    status = run.status;
    context.result.insert("blocksWritten", static_cast<qint64>(run.report.blocksWritten));
    // The device state is kept only when the upload did not finish.
    if (status != kExitDone) context.deviceState = run.report.deviceState;
  } else {
    context.result.insert("job", "service");
    VisitOptions visit;
    visit.firmware = firmware_;
    visit.dir = options_.dir;
    visit.yes = true;
    visit.firmwareBytes = bytes_;
    status = RunServiceVisit(context, visit);
  }
  // Only a non-done status becomes interrupted; a run that completed stays done.
  if (flags_.stoppedInWait && status != kExitDone) status = kExitInterrupted;
  // Copied even when empty, so the caller sees that the port gave no serial.
  flags_.usbSerial = context.record.usbSerial;
  if (!context.record.usbSerial.empty()) {
    context.result.insert("usbSerial", platform::JsonText(context.record.usbSerial));
  }
  context.result.insert("verdict", status == kExitDone ? "pass" : "fail");
  if (status != kExitDone) {
    // One reason for the verdict line, the result and the record: the job's own when it gave
    // one (a service visit's failed step), else the first error the run showed.
    if (context.record.reason.empty()) context.record.reason = context.ui.FirstError();
    // A reason the job already put in the result is not overwritten.
    if (!context.result.contains("reason")) {
      context.result.insert("reason", platform::JsonText(context.record.reason));
    }
  }
  return status;
}

}  // namespace cli
