#pragma once
// The line under «Переподключите питание МК» while a step waits for the device: the port the wait
// watches and what it sees there, so that a technician can tell an unplugged device from a port
// another program holds and from a device that does not answer.

#include <cstdint>
#include <string>

#include "DL_RS_Base.h"
#include "port_look.h"

namespace app {

// "COM1 (/dev/ttyACM0): порт открыт, МК не отвечает. Ожидание 12 с." The port is the link's;
// what follows the colon: open here and silent, else absent, not open to this user, or held by
// another program (with the holders `look` finds). The whole seconds of `waitedMs` end it. Empty
// when the link names no port.
std::string WaitLine(const dl::TDL_RS_Base& link, const platform::PortLook& look,
                     uint32_t waitedMs);

}  // namespace app
