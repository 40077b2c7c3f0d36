#pragma once
// The station's --power-cycle CMD: where a person would be asked to reconnect the device's power,
// a command switches it off and on (a relay on a fixture). It runs under /bin/sh -c with the
// device's port path in PIC32BOOT_PORT; its output (standard output and error together) is kept to
// say why it failed.

#include <string>

namespace cli {

inline constexpr char kPowerCyclePortVariable[] = "PIC32BOOT_PORT";

struct PowerCycleResult {
  bool done = false;
  // When it was not done: why, in the user's words ("Команда переключения питания не выполнена
  // (код 4): relay 2 not found").
  std::string failure;
};

// Runs `command` and waits for it to end; done when it ended with status 0.
PowerCycleResult RunPowerCycle(const std::string& command, const std::string& portPath);

}  // namespace cli
