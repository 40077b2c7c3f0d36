#pragma once
// What can be seen of a serial port from outside while this program does not hold it open:
// whether its device node is there, whether this user may open it, and which programs hold it.
// The window's wait for the device says it; tests give a look at their in-memory ports.

#include <string>
#include <vector>

#include "port_holders.h"

namespace platform {

class PortLook {
 public:
  virtual ~PortLook() = default;
  // Whether a device node is at `path` (a link to one counts).
  virtual bool Exists(const std::string& path) const = 0;
  // Whether this user may open it for reading and writing.
  virtual bool Accessible(const std::string& path) const = 0;
  // The programs that hold it open, as far as they can be seen (PortHolders); may be empty.
  virtual std::vector<PortHolder> Holders(const std::string& path) const = 0;
};

// The look of the system: access(2) and /proc.
class SystemPortLook : public PortLook {
 public:
  bool Exists(const std::string& path) const override;
  bool Accessible(const std::string& path) const override;
  std::vector<PortHolder> Holders(const std::string& path) const override;
};

}  // namespace platform
