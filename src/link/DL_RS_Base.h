#pragma once
// TDL_RS_Base: the serial-port layer of the device link. It finds out which of the ports 1 to 32
// exist and are free, opens one by number with fixed line settings, changes the line settings,
// drives DTR and RTS, purges, closes, and keeps the port number in the ini file.

#include <array>
#include <cstdint>

#include "DL_BI.h"
#include "link_platform.h"

namespace dl {

class TDL_RS_Base : public TDLBaseInterface {
 public:
  static constexpr uint32_t kQueueBytes = 1048576;  // driver receive and transmit queues

  // Probes the ports; with none free, shows "Нет свободного COM-порта!" and is made all the same.
  TDL_RS_Base(const LinkPlatform& platform, platform::MenuItem* menuParent1,
              platform::MenuItem* menuParent2);
  // Closes the port.
  ~TDL_RS_Base() override;

  // Tries ports 1 to 32 (closing our own port first); true when at least one is free.
  bool ProbePorts();
  // The lowest free port of the last probe, 0 when none.
  int FirstFreePort() const;
  // Opens and configures port n. n <= 0 does nothing. A port that the last probe did not find
  // free is replaced by the lowest free one; PortNumber always names the port opened. With no free
  // port at all: "Нет свободного COM-порта!" and PortNumber 0. A failed open leaves it closed.
  void OpenPort(int32_t n);
  // Names port n (1 to 32) as the link's port whether or not the last probe found it free: the
  // command line's port, which may be absent or held now and is waited for. Opens nothing.
  void UsePort(int32_t n);
  // true: opens the port PortNumber names and no other, looking for it anew, so that a port that
  // was absent or held before is opened as soon as it is there; an absent or held port leaves the
  // link closed, without a message. PortNumber 0 (no port named) does nothing. false: ClosePort.
  void SetActive(bool value);
  // For a step about to start: true when a port is named. When none was ever named or chosen
  // (PortNumber 0), the ports are probed and the lowest free one is taken, as at start-up; with
  // none free, "Нет свободного COM-порта!" is shown and the result is false.
  bool EnsurePortNamed();
  // Stores the rate and applies it; on an open port BaudRate becomes the rate the port reports.
  void SetBaudRate(uint32_t value);
  void SetByteSize(uint8_t value);
  void SetParity(uint8_t value);
  void SetStopBits(uint8_t value);
  bool SetDTR();
  bool ClearRTS();
  bool SetRTS();

  // Shows the free ports and lets the user choose one; the port is open on PortNumber afterwards,
  // unless no port could be opened.
  virtual void ChoosePortDialog();
  // Lets the user set a baud rate; a rate the open port refuses is undone and reported.
  virtual void ChooseBaudDialog();
  virtual void ClosePort();
  virtual bool PurgeInput();
  virtual bool PurgeOutput();

  // Takes the port stored under ConfigSection, "Port" (default: PortNumber) and opens it. A stored
  // port 1 to 32 stays PortNumber even when it is absent or held now: the device behind it may
  // come later, and no other port is taken in its place. Other stored values act as OpenPort.
  void ReadConfig(platform::TMIniFile& ini) override;
  void WriteConfig(platform::TMIniFile& ini) override;

  // The user interface the link was made with.
  platform::UserInterface& Ui() const { return platform_.ui; }
  // The device path of port n under the port table.
  std::string PortPath(int n) const { return platform_.ports.PathOf(n); }
  // Port n stands for no device because its binding in the ini file was not taken.
  bool PortBindingRefused(int n) const { return platform_.ports.Refused(n); }

  int32_t FreePortCount = 0;
  std::array<bool, 33> FreePorts{};  // entries 1 to 32 are used
  bool PortOpen = false;
  int32_t PortNumber = 0;
  uint32_t BaudRate = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two

 protected:
  LinkPlatform platform_;
  platform::SerialHandle& Port() { return platform_.serial; }

 private:
  // Opens port n's device and gives it the line settings; a failed open leaves the link closed.
  void OpenAndConfigure(int32_t n);
  // Reads the port's line settings, lets `change` alter them and writes them back.
  void ApplySetting(void (*change)(platform::LineSettings&, uint32_t), uint32_t value);
};

}  // namespace dl
