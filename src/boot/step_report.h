#pragma once
// What a step did, as data: how it ended and at which stage, the device as it answered, the file
// it worked on, what it wrote and verified, and the message the user was shown last. The window,
// the command line's texts and exit statuses, its --json lines and the service record are all made
// from this record, so that no decision depends on a text shown on the screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "device_state.h"
#include "digest.h"

namespace boot {

// How a step ended. Every ending but Done and Cancelled has been shown to the user.
enum class Outcome {
  Done,
  NotStarted,  // the device check failed or the user said No: nothing was opened or sent
  Cancelled,   // Cancel (or an interrupt) ended it silently, or a file dialog was closed
  Refused,     // the file (or the device) does not fit, or the file cannot be read or written:
               // nothing was written to the device
  Failed,      // the device failed or stopped answering
};

// How far a step got, in the order a step goes through them; a step skips those it has no use for.
enum class Stage {
  Confirm,     // the question asked before anything is opened
  Check,       // the port named or the device looked for; nothing sent yet
  Wait,        // waiting for the bootloader to answer
  Device,      // the device has answered and is being checked
  ChooseFile,  // the file asked for
  CheckFile,   // the file checked against the device
  Read,        // reading the device's memory
  Write,       // writing the device's memory: from here on the device is changed
  Finish,      // the closing requests of an upload
  Save,        // writing the backup file
  Verify,      // reading back what was written
};

// One entry a restore wrote: its number (from 1), the device's address and region length, and the
// bytes sent from that address on (the file's copy of the entry, cut to the shorter of the two
// lengths).
struct WrittenEntry {
  int number = 0;
  uint16_t deviceAddress = 0;
  uint16_t regionLength = 0;
  std::vector<uint8_t> sent;
};

struct VerifyDifference {
  int entry = 0;         // from 1: the entry whose byte the device should hold there
  uint16_t address = 0;  // settings-memory address of the byte
  uint8_t device = 0;    // what the device holds
  uint8_t file = 0;      // what the restore sent
};

struct VerifyReport {
  int entriesChecked = 0;
  size_t bytesChecked = 0;
  std::optional<VerifyDifference> firstDifference;
};

struct StepReport {
  Outcome outcome = Outcome::NotStarted;
  Stage stage = Stage::Check;
  // The device as it answered Identify, and the USB serial number of its port when it has one.
  std::optional<Identification> device;
  std::string usbSerial;
  // The settings layout version (FatVersion) of the device's table and of the settings file, when
  // the step read them.
  std::optional<uint16_t> deviceFatVersion;
  std::optional<uint16_t> fileFatVersion;
  // The file the step was given (firmware or settings) and the size and SHA-256 of its bytes.
  std::string filePath;
  std::optional<platform::Digest> fileDigest;
  // The backup a backup step wrote, and the bytes it wrote into it.
  std::string backupWritten;
  std::vector<uint8_t> backupBytes;
  // Firmware blocks: written so far, and in the image.
  size_t blocksWritten = 0;
  size_t blocksTotal = 0;
  // The entries a restore wrote, in the order written.
  std::vector<WrittenEntry> entriesWritten;
  // The result of reading back what a restore wrote, when it was read back.
  std::optional<VerifyReport> verify;
  // What the device holds as far as this step's writes go: Untouched when it wrote nothing.
  DeviceState deviceState = DeviceState::Untouched;
  // The last message the step showed (an error or an information box); empty when none.
  std::string message;
  // The kind of the link failure that ended a Failed step; none when it ended otherwise.
  std::optional<dl::LinkErrorKind> linkError;

  bool Done() const { return outcome == Outcome::Done; }
  // What a read-back of the settings written proved: true when it compared bytes and found them
  // equal, false when it found a difference or did not get to its end; nothing when there was no
  // read-back, or it ended with no byte to compare (then nothing was verified).
  std::optional<bool> Verified() const {
    if (!verify) return std::nullopt;
    if (verify->firstDifference) return false;
    if (!Done()) return false;
    if (verify->bytesChecked == 0) return std::nullopt;
    return true;
  }
};

}  // namespace boot
