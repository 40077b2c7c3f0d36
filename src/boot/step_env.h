#pragma once
// What a bootloader step works with: the one link object, the services it waits with, the USB
// lookup of the device check, the state fields the steps fill, and where backups go. The window
// and the command line fill it from their own context; tests fill it with in-memory doubles.

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "DL_RS232.h"
#include "clock.h"
#include "message_loop.h"
#include "settings_file.h"
#include "usb_serial.h"

namespace boot {

// State the steps leave behind for the main window, kept after a step ends.
struct StepState {
  bool AutoSearch = false;                // run the automatic USB search before each step
  std::array<uint8_t, 64> FatHeader{};    // first 64 bytes of the last settings table read
  uint16_t SettingsVersion = 0;           // version word of the last settings file or backup
  uint16_t DeviceVersion = 0;             // DeviceVersion of the device in the last restore
  uint16_t SettingsFatVersion = 0;        // FatVersion of the last restored file
  uint16_t DeviceFatVersion = 0;          // FatVersion of the device in the last restore
};

struct StepEnv {
  dl::TDL_RS& link;
  platform::MessageLoop& messages;
  platform::Clock& clock;
  const platform::UsbSerialLookup& usb;
  StepState& state;
  // Folder that new settings backups go to; empty: the current directory.
  std::string backupDir;
  // The local date and time that names a new backup.
  std::function<LocalDateTime()> now = NowLocal;
};

// How a step ended. Every ending but Done and Cancelled has already been shown to the user.
enum class Outcome {
  Done,
  NotStarted,  // the device check failed or the user said No: nothing was opened or sent
  Cancelled,   // Cancel (or an interrupt) ended it silently, or a file dialog was closed
  Refused,     // the file does not fit the device or is malformed: nothing was written
  Failed,      // the device failed or stopped answering
};

// A file that cannot be read or written, with the text the user is shown. Not a link failure.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace boot
