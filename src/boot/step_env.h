#pragma once
// What a bootloader step works with: the one link object, the user interface it talks to and the
// source of the file it works on, the services it waits with, the USB lookup of the device check,
// the state fields the steps fill, and where backups go. The window and the command line fill it
// from their own context; tests fill it with in-memory doubles.

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "DL_RS232.h"
#include "clock.h"
#include "file_source.h"
#include "message_loop.h"
#include "settings_file.h"
#include "step_report.h"
#include "usb_serial.h"
#include "user_interface.h"

namespace boot {

// State the steps leave behind for the main window, kept after a step ends.
struct StepState {
  std::array<uint8_t, 64> FatHeader{};  // first 64 bytes of the last settings table read
  uint16_t SettingsVersion = 0;         // version word of the last settings file or backup
  uint16_t DeviceVersion = 0;           // DeviceVersion of the device in the last restore
  uint16_t SettingsFatVersion = 0;      // FatVersion of the last restored file
  uint16_t DeviceFatVersion = 0;        // FatVersion of the device in the last restore
};

struct StepEnv {
  dl::TDL_RS& link;
  // Whom the step tells and asks: the interface the link was made with.
  platform::UserInterface& ui;
  // Where a step that needs a file gets it, once the device has answered.
  platform::FileSource& files;
  platform::MessageLoop& messages;
  platform::Clock& clock;
  const platform::UsbSerialLookup& usb;
  StepState& state;
  // Folder that new settings backups go to; empty: the current directory.
  std::string backupDir;
  // The local date and time that names a new backup.
  std::function<LocalDateTime()> now = NowLocal;
  // Sees the device as soon as it has answered, before anything is read, chosen or written, and
  // may refuse it (having said why): the step then ends Refused. For a service visit that must stay
  // with one device.
  std::function<bool(const StepReport&)> acceptDevice = {};
  // Sees the restore's settings file (the report's filePath and fileDigest) once it has been
  // chosen and found to fit the device's version, before the device's table is read or anything
  // is written, and may refuse it (having said why, or the user having declined): the step then
  // ends Refused. For a backup that was read from another device.
  std::function<bool(const StepReport&)> acceptFile = {};
};

// A file that cannot be read or written, with the text the user is shown. Not a link failure.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace boot
