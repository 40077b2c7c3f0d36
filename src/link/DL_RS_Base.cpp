/*
 * Manages one serial port for the device link. ProbePorts marks which numbered ports have a device
 * path and can be taken. OpenPort and SetActive choose a number and pass it to OpenAndConfigure,
 * which opens the device and applies the stored line settings. BaudRate, ByteSize, Parity and
 * StopBits hold the settings for the next open, and their Set methods also change an open port.
 * FreePorts is refreshed only by ProbePorts, so OpenPort and FirstFreePort see the last probe,
 * while SetActive opens the named port without consulting it.
 */
#include "DL_RS_Base.h"

#include <cmath>

#include "link_texts.h"
#include "port_table.h"
#include "user_interface.h"

namespace dl {

TDL_RS_Base::TDL_RS_Base(const LinkPlatform& platform, platform::MenuItem* menuParent1,
                         platform::MenuItem* menuParent2)
    : TDLBaseInterface(menuParent1, menuParent2), platform_(platform) {
  // These fields are given only when the probe finds a free port.
  if (ProbePorts()) {
    PortNumber = FirstFreePort();
    BaudRate = 115200;
    ByteSize = 8;
    Parity = 0;
    // 2 is the code for two stop bits on the StopBits field's scale.
    StopBits = 2;
    ConfigSection = "RS232Base";
  } else if (platform_.sayNoFreePortAtStart) {
    platform::ErrorBox(platform_.ui, kNoFreePort);
  }
}

TDL_RS_Base::~TDL_RS_Base() {
  // Closes the handle directly; a virtual ClosePort call in a destructor would not reach a
  // subclass's override anyway.
  platform_.serial.Close();
}

bool TDL_RS_Base::ProbePorts() {
  // The link's own open port would probe as taken, so it is closed first; the link stays closed
  // after a probe.
  ClosePort();
  FreePortCount = 0;
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    FreePorts[n] = false;
    const std::string path = PortPath(n);
    // A port without a device path in the port table is never counted free.
    if (!path.empty() && Port().Probe(path)) {
      FreePorts[n] = true;
      ++FreePortCount;
    }
  }
  return FreePortCount != 0;
}

int TDL_RS_Base::FirstFreePort() const {
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    if (FreePorts[n]) return n;
  }
  return 0;
}

void TDL_RS_Base::UsePort(int32_t n) {
  // Marking it free lets a later OpenPort keep this number instead of replacing it with the lowest
  // free port.
  if (n < platform::kFirstPort || n > platform::kLastPort) return;
  FreePorts[static_cast<size_t>(n)] = true;
  PortNumber = n;
}

void TDL_RS_Base::OpenPort(int32_t n) {
  if (n <= 0) return;
  PortNumber = n;
  // E.g. n 5, when the last probe found only 3 and 7 free, gives PortNumber 3; n 40 likewise gives
  // 3.
  if (n > platform::kLastPort || !FreePorts[n]) PortNumber = FirstFreePort();
  // PortNumber 0 here means the last probe found no port free.
  if (PortNumber == 0) {
    platform::ErrorBox(platform_.ui, kNoFreePort);
    return;
  }
  OpenAndConfigure(PortNumber);
}

void TDL_RS_Base::OpenAndConfigure(int32_t n) {
  // Closing first drops any port opened before, so reopening the same number starts from a fresh
  // handle.
  ClosePort();
  if (!Port().Open(PortPath(n))) {
    PortOpen = false;
    return;
  }
  Port().SetQueueSizes(kQueueBytes, kQueueBytes);
  // The settings are written from the stored fields; SetBaudRate may replace BaudRate with the
  // rate the port reports.
  SetBaudRate(BaudRate);
  SetByteSize(ByteSize);
  SetParity(Parity);
  SetStopBits(StopBits);
  Port().SetReadReturnsAtOnce();
  SetDTR();
  // Bytes left in the input queue from before are dropped, so they are not read as part of a
  // reply.
  PurgeInput();
  // PortOpen is raised only after every step; a setting the port refuses does not stop the open.
  PortOpen = true;
}

void TDL_RS_Base::SetActive(bool value) {
  if (!value) {
    ClosePort();
    return;
  }
  // The free-port table may be out of date: the named port is tried itself, every time.
  if (PortNumber >= platform::kFirstPort && PortNumber <= platform::kLastPort) {
    OpenAndConfigure(PortNumber);
  }
}

bool TDL_RS_Base::EnsurePortNamed() {
  // A named port counts even when it is not open now.
  if (PortNumber > 0) return true;
  ProbePorts();
  PortNumber = FirstFreePort();
  if (PortNumber != 0) return true;
  platform::ErrorBox(platform_.ui, kNoFreePort);
  return false;
}

void TDL_RS_Base::ClosePort() {
  Port().Close();
  PortOpen = false;
}

void TDL_RS_Base::SetBaudRate(uint32_t value) {
  BaudRate = value;
  platform::LineSettings settings;
  // With the port closed the rate is only stored, to be applied by OpenAndConfigure.
  if (!Port().GetLineSettings(settings)) return;
  settings.baudRate = value;
  Port().SetLineSettings(settings);
  // Reading back catches a rate the driver adjusted: asking 115000 and reading 115200 stores
  // 115200; a reported 0 keeps the asked value.
  if (Port().GetLineSettings(settings) && settings.baudRate != 0) BaudRate = settings.baudRate;
}

// Takes a plain function pointer, to which each setter's captureless lambda converts; a failed
// read leaves the port unchanged, while the setter's field still keeps the value for the next
// open.
void TDL_RS_Base::ApplySetting(void (*change)(platform::LineSettings&, uint32_t), uint32_t value) {
  platform::LineSettings settings;
  if (!Port().GetLineSettings(settings)) return;
  change(settings, value);
  Port().SetLineSettings(settings);
}

void TDL_RS_Base::SetByteSize(uint8_t value) {
  ByteSize = value;
  ApplySetting([](platform::LineSettings& s, uint32_t v) { s.byteSize = static_cast<uint8_t>(v); },
               value);
}

void TDL_RS_Base::SetParity(uint8_t value) {
  Parity = value;
  ApplySetting([](platform::LineSettings& s, uint32_t v) { s.parity = static_cast<uint8_t>(v); },
               value);
}

void TDL_RS_Base::SetStopBits(uint8_t value) {
  StopBits = value;
  ApplySetting([](platform::LineSettings& s, uint32_t v) { s.stopBits = static_cast<uint8_t>(v); },
               value);
}

bool TDL_RS_Base::SetDTR() {
  return Port().SetDtr(true);
}
bool TDL_RS_Base::ClearRTS() {
  return Port().SetRts(false);
}
bool TDL_RS_Base::SetRTS() {
  return Port().SetRts(true);
}
bool TDL_RS_Base::PurgeInput() {
  return Port().PurgeInput();
}
bool TDL_RS_Base::PurgeOutput() {
  return Port().PurgeOutput();
}

void TDL_RS_Base::ReadConfig(platform::TMIniFile& ini) {
  TDLBaseInterface::ReadConfig(ini);
  // The current PortNumber is the default, so a missing or unparsable key keeps it.
  const int32_t stored = ini.ReadInteger(ConfigSection, "Port", PortNumber);
  if (stored >= platform::kFirstPort && stored <= platform::kLastPort) {
    PortNumber = stored;
    SetActive(true);
  } else {
    // A stored 0 or negative value opens nothing; a value past the last port falls to the lowest
    // free port.
    OpenPort(stored);
  }
}

void TDL_RS_Base::WriteConfig(platform::TMIniFile& ini) {
  TDLBaseInterface::WriteConfig(ini);
  // PortNumber 0 is written as it is when no port is named.
  ini.WriteInteger(ConfigSection, "Port", PortNumber);
}

void TDL_RS_Base::ChoosePortDialog() {
  // Closed first so the link's own port probes as free and can appear in the list.
  ClosePort();
  if (!ProbePorts()) {
    platform::ErrorBox(platform_.ui, kNoFreePort);
    return;
  }
  // Each entry names the port number and, for a Linux user, the device behind it.
  std::vector<std::string> entries;
  std::vector<int> numbers;
  // Stays -1 when PortNumber is not among the listed ports.
  int selected = -1;
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    if (!FreePorts[n]) continue;
    if (n == PortNumber) selected = static_cast<int>(entries.size());
    entries.push_back(platform::PortLabel(n, PortPath(n)));
    numbers.push_back(n);
  }
  const auto chosen = platform_.ui.ChoosePort(entries, selected);
  // numbers maps a list position back to its port number; an empty or out-of-range answer changes
  // nothing.
  if (chosen && *chosen >= 0 && *chosen < static_cast<int>(numbers.size())) {
    PortNumber = numbers[static_cast<size_t>(*chosen)];
  }
  // Cancel keeps the port number, even while its port is absent.
  SetActive(true);
}

void TDL_RS_Base::ChooseBaudDialog() {
  const auto value = platform_.ui.ChooseBaudRate(BaudRate);
  if (!value) return;
  const uint32_t previous = BaudRate;
  // The dialog's number is rounded to the nearest whole rate, e.g. 9600.4 to 9600.
  const auto wanted = static_cast<uint32_t>(std::nearbyint(*value));
  SetBaudRate(wanted);
  // SetBaudRate stores the rate the open port reports, so a mismatch means the port did not take
  // the rate, and the previous one is put back.
  if (wanted != BaudRate) {
    SetBaudRate(previous);
    platform::ErrorBox(platform_.ui, kCannotSetBaud);
  }
}

}  // namespace dl
