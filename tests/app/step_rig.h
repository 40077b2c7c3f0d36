#pragma once
// What the tests that run the window's steps against the device model share.

#include "device.h"

namespace apptest {

// The start of the backup's information box; the file's name follows.
inline constexpr char kSaved[] = "info: Настройки сохранены в файл ";

// A device whose bootloader answers the first Identify.
inline sim::DeviceOptions AnswersAtOnce(uint16_t deviceVersion = 0x8102) {
  sim::DeviceOptions options;
  options.powerDelayMs = 0;
  options.deviceVersion = deviceVersion;
  return options;
}

}  // namespace apptest
