// Writes the seed corpora of the fuzz targets into the folders given: a valid settings file of the
// simulated device's factory settings (and one of just its table), an ini file as the program
// writes it, device answers for the link (Identify, a page read, a busy mark, a reply heard
// through its echo), and for the device-side targets a device with the factory settings (with a
// matching settings file, a matching firmware file) and one with an erased table. The ".rom" seed
// comes from pic32boot-sim --make-rom.
//
// Usage: pic32boot-fuzz-seeds LINK_DIR BREV_DIR INI_DIR [DEVICE_DIR]
// DEVICE_DIR gets the folders backup, info, restore, upload and cli_files.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "settings_file.h"
#include "settings_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A frame from its body: the length byte in front, the checksum behind.
Bytes Frame(const Bytes& body) {
  Bytes frame{static_cast<uint8_t>(body.size() + 2)};
  frame.insert(frame.end(), body.begin(), body.end());
  unsigned sum = 0;
  for (uint8_t b : frame) sum += b;
  frame.push_back(static_cast<uint8_t>(0x100 - sum % 0x100));
  return frame;
}

// A link input: configuration, byte time-out, then one record (delay, gap, count, bytes) per reply.
Bytes LinkInput(uint8_t config, const std::vector<Bytes>& replies) {
  Bytes input{config, 200};
  for (const Bytes& reply : replies) {
    input.push_back(2);
    input.push_back(0);
    input.push_back(static_cast<uint8_t>(reply.size()));
    input.insert(input.end(), reply.begin(), reply.end());
  }
  return input;
}

// A hostile device's opening (fuzz/hostile_device.h): DeviceType 7, DeviceVersion 8102, four
// extra Identify bytes, 4 KiB of settings memory holding `memory` from address 32 on.
Bytes DeviceInput(const Bytes& memory) {
  Bytes input{7, 0x02, 0x81, 4, 'S', 'I', 'M', 1, 0};
  const Bytes image(memory.begin() + boot::kImageStartAddress, memory.end());
  input.push_back(static_cast<uint8_t>(image.size()));
  input.push_back(static_cast<uint8_t>(image.size() >> 8));
  input.insert(input.end(), image.begin(), image.end());
  return input;
}

bool WriteDeviceSeeds(const std::string& dir) {
  const Bytes factory = sim::FactorySettings(sim::kDefaultFatVersion);
  Bytes erased = factory;
  std::fill(erased.begin() + sim::kFatAddress, erased.begin() + sim::kFatAddress + 4, 0xFF);
  const Bytes image(factory.begin() + boot::kImageStartAddress, factory.end());
  bool ok = true;
  for (const char* target : {"backup", "info"}) {
    ok &= Write(dir + "/" + target + "/factory", DeviceInput(factory));
  }
  // The file's image (length word, bytes) behind the device: the factory settings with changed
  // entry data, written into the factory device and into one with an erased table.
  Bytes changed = image;
  for (size_t k = 96; k < 1218 - 32; ++k) changed[k] ^= 0x5A;
  for (const auto& [name, device] : {std::pair{"factory", factory}, std::pair{"erased", erased}}) {
    Bytes input = DeviceInput(device);
    input.push_back(static_cast<uint8_t>(changed.size()));
    input.push_back(static_cast<uint8_t>(changed.size() >> 8));
    input.insert(input.end(), changed.begin(), changed.end());
    ok &= Write(dir + "/restore/" + name, input);
  }
  // A firmware file of the device's type and version, one block at 0x1D000000.
  Bytes upload = DeviceInput(factory);
  upload.insert(upload.end(), {1, 1, 0x00, 0x00, 0x00, 0x1D, 0x42});
  ok &= Write(dir + "/upload/one-block", upload);
  // Two settings files for inspect and diff: A's length, A, B.
  const Bytes a = boot::BuildSettingsFile(0x8102, image);
  const Bytes b = boot::BuildSettingsFile(0x8102, changed);
  Bytes files{static_cast<uint8_t>(a.size()), static_cast<uint8_t>(a.size() >> 8)};
  files.insert(files.end(), a.begin(), a.end());
  files.insert(files.end(), b.begin(), b.end());
  ok &= Write(dir + "/cli_files/two-backups", files);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s LINK_DIR BREV_DIR INI_DIR [DEVICE_DIR]\n", argv[0]);
    return 2;
  }
  const std::string link = argv[1], brev = argv[2], ini = argv[3];
  bool ok = true;

  // Line mode 2 with echo (config bits 0-3 = 1010), then the request of bits 4-6.
  const Bytes identify = Frame({0xFC, 0x01, 0x00, 0x01, 0x07, 0x02, 0x81});
  Bytes page{0xFC, 0x01, 0x00, 0x05};
  for (int i = 0; i < 32; ++i) page.push_back(static_cast<uint8_t>(i));
  const Bytes busy = Frame({0xFC, 0x01, 0x00, 0xFF});
  ok &= Write(link + "/identify", LinkInput(0x0A, {identify}));
  ok &= Write(link + "/identify-read", LinkInput(0x1A, {identify}));
  ok &= Write(link + "/page", LinkInput(0x2A, {Frame(page)}));
  ok &= Write(link + "/program-block", LinkInput(0x3A, {Frame({0xFC, 0x01, 0x00, 0x14, 0, 0})}));
  ok &= Write(link + "/busy-then-identify", LinkInput(0x0A, {busy, busy, identify}));
  ok &= Write(link + "/mode0-query", LinkInput(0x60, {Frame({0xFC, 0x01, 0x00, 0x00})}));

  const Bytes memory = sim::FactorySettings(sim::kDefaultFatVersion);
  const Bytes image(memory.begin() + boot::kImageStartAddress, memory.end());
  ok &= Write(brev + "/factory.brev", boot::BuildSettingsFile(0x8102, image));
  ok &=
      Write(brev + "/table-only.brev",
            boot::BuildSettingsFile(0x8102, Bytes(image.begin(), image.begin() + boot::kFatBytes)));

  const std::string text =
      "[RS232]\r\nPort=3\r\n[Common]\r\nAuto=1\r\n[MainWindow]\r\nState=0\r\nLeft=120\r\n"
      "Top=$40\r\nWidth=0x280\r\nHeight=-5\r\n[Ports]\r\nCOM3=/dev/serial/by-id/usb-device\r\n";
  ok &= Write(ini + "/pic32boot.ini", Bytes(text.begin(), text.end()));
  if (argc == 5) ok &= WriteDeviceSeeds(argv[4]);
  if (!ok) std::fprintf(stderr, "cannot write the seeds\n");
  return ok ? 0 : 1;
}
