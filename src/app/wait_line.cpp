#include "wait_line.h"

#include <vector>

#include "app_texts.h"
#include "port_table.h"

namespace app {
namespace {

std::string WhatTheWaitSees(const dl::TDL_RS_Base& link, const platform::PortLook& look,
                            const std::string& path) {
  // The wait reopens the port on every pass: open means the device had its chance to answer.
  if (link.PortOpen) return texts::kWaitPortSilent;
  if (!look.Exists(path)) return texts::kWaitPortAbsent;
  if (!look.Accessible(path)) return texts::kWaitPortNoAccess;
  const std::vector<platform::PortHolder> holders = look.Holders(path);
  if (holders.empty()) return texts::kWaitPortHeld;
  return texts::kWaitPortHeldBy + platform::HoldersText(holders);
}

}  // namespace

std::string WaitLine(const dl::TDL_RS_Base& link, const platform::PortLook& look,
                     uint32_t waitedMs) {
  if (link.PortNumber <= 0) return {};
  const std::string path = link.PortPath(link.PortNumber);
  // No path yet: the step looks for the device's own USB port (the number is only borrowed for
  // the search), and none has appeared.
  const std::string who = path.empty() ? std::string(texts::kWaitDeviceUsbPort)
                                       : platform::PortLabel(link.PortNumber, path);
  const std::string what =
      path.empty() ? texts::kWaitPortAbsent : WhatTheWaitSees(link, look, path);
  return who + ": " + what + texts::kWaitSeconds + std::to_string(waitedMs / 1000) +
         texts::kWaitSecondsEnd;
}

}  // namespace app
