// The firmware loaders of the devices whose loader answers at address 240 or 241.
//
// Both wait until the loader answers Identify (the user switches the device on), check the
// microcontroller it reports, and send the image in blocks: each block in chunks with command 10,
// then command 20 with the block's address programs it. The 240 loader erases the device first
// and runs at a line speed that follows the device's clock; the 241 loader runs at 115200 baud,
// gets six identification bytes from the device that go in place of the image's first six, and
// never sends the image's second block. The link's own three attempts cover every request; the
// loaders add none.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DL_RS232.h"
#include "file_io.h"
#include "link_error.h"
#include "link_texts.h"
#include "user_interface.h"

namespace dl {
namespace {

enum LoaderCommand : uint8_t {
  kIdentify = 1,
  kErase = 2,
  kFinish = 6,
  kLoadChunk = 10,
  kProgramBlock = 20,
};

// Milliseconds allowed for the first reply byte of each command.
constexpr uint16_t kIdentifyReplyMs = 100;
constexpr uint16_t kEraseReplyMs = 4000;
constexpr uint16_t kChunkReplyMs = 500;
constexpr uint16_t kProgramReplyMs = 800;
constexpr uint16_t kFinishReplyMs = 100;

constexpr uint32_t k241Baud = 115200;
constexpr uint16_t k241CheckedType = 65;  // the only type code 241 takes when checking
constexpr uint32_t k241AddressUnitsPerBlock = 1024;
// Command 20 carries 24 address bits; a 241 image of more blocks would wrap round onto block 1.
constexpr uint32_t k241MostBlocks = (1u << 24) / k241AddressUnitsPerBlock;
static_assert(kLoader241ImageMaxBytes / 1536 == k241MostBlocks);
constexpr int kIdentifyBytes241 = 6;

struct TypeGeometry {
  uint16_t typeCode;
  LoaderGeometry geometry;
};
constexpr TypeGeometry k240Geometry[] = {
    {663, {256, 128, 0x1F000}}, {916, {128, 128, 0x3C00}},  {1172, {128, 128, 0x3C00}},
    {2195, {64, 64, 0x1C00}},   {7829, {128, 128, 0x7C00}},
};

std::string WithName(const char* text, const std::string& name) {
  std::string message = text;
  const size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, name);
  return message;
}

// The whole file, a regular one of at most `maxBytes`, or nothing with the message that says why
// not. Read once, without waiting on a FIFO or reading without end.
std::optional<std::vector<uint8_t>> ReadImage(const std::string& fileName, uint64_t maxBytes,
                                              std::string& problem) {
  platform::UserFile file = platform::ReadUserFile(fileName, maxBytes);
  if (file.Read()) return std::move(file.bytes);
  // A file that is there but cannot be read must not pass for an empty image: that would end in
  // "done" with nothing loaded.
  problem =
      file.missing ? WithName(kCannotFindFile, fileName) : platform::CannotReadText(fileName, file);
  return std::nullopt;
}

// One loader call from the moment its image is read: the progress window, and the baud rate that
// goes back on every way out.
class LoaderSession {
 public:
  LoaderSession(TDL_RS& link, uint32_t savedBaud)
      : link_(link), savedBaud_(savedBaud), progress_(link.Ui().CreateProgress()) {
    progress_->SetCancelVisible(true);
    progress_->SetLabel(link.LineMode == 2 ? kSwitchOnOnlyTheDevice : kSwitchOnTheDevice);
    progress_->SetGaugeVisible(false);
  }
  ~LoaderSession() {
    progress_.reset();
    link_.SetBaudRate(savedBaud_);
  }
  LoaderSession(const LoaderSession&) = delete;
  LoaderSession& operator=(const LoaderSession&) = delete;

  platform::Progress& Progress() { return *progress_; }

 private:
  TDL_RS& link_;
  uint32_t savedBaud_;
  std::unique_ptr<platform::Progress> progress_;
};

}  // namespace

std::optional<LoaderGeometry> Loader240Geometry(uint16_t typeCode) {
  for (const TypeGeometry& t : k240Geometry) {
    if (t.typeCode == typeCode) return t.geometry;
  }
  return std::nullopt;
}

LoaderGeometry Loader241Geometry() {
  return {1536, 128, 0};
}

bool Loader241ImageFits(uint64_t imageBytes) {
  return imageBytes / Loader241Geometry().blockSize <= k241MostBlocks;
}

std::optional<uint32_t> LoaderBaudRate(double clockHz) {
  // The default rounding mode takes halves to the even neighbour.
  const double rate = std::nearbyint(4800.0 * clockHz / 7372800.0);
  if (!(rate >= 1.0 && rate <= 4294967295.0)) return std::nullopt;
  return static_cast<uint32_t>(rate);
}

int LoaderGaugePercent(uint32_t block, uint32_t blocks) {
  return static_cast<int>(std::nearbyint(block * 100.0 / blocks));
}

void TDL_RS::LoadFirmware240(const std::string& fileName, bool check, double clockHz,
                             uint16_t expectedType) {
  RunLoader240(fileName, check, clockHz, expectedType);
}

void TDL_RS::LoadFirmware241(const std::string& fileName, bool check, uint16_t expectedType,
                             uint8_t expectedVariant) {
  RunLoader241(fileName, check, expectedType, expectedVariant);
}

bool TDL_RS::WaitForLoader(uint8_t address, const platform::Progress& progress) {
  for (;;) {
    try {
      Request(address, kIdentify, {kIdentifyReplyMs});
      return true;
    } catch (const LinkError&) {
      // Not switched on yet: ask again, unless the user has given up.
    }
    platform_.messages.ProcessMessages();
    if (progress.Cancelled()) return false;
  }
}

void TDL_RS::SendLoaderBlock(uint8_t address, const uint8_t* block, const LoaderGeometry& geometry,
                             uint32_t blockAddress) {
  for (uint32_t c = 0; c < geometry.blockSize / geometry.chunkSize; ++c) {
    BeginRequest(address, kLoadChunk);
    PutByte(static_cast<uint8_t>(c));
    for (uint32_t i = 0; i < geometry.chunkSize; ++i) PutByte(block[c * geometry.chunkSize + i]);
    Transact({kChunkReplyMs});
  }
  BeginRequest(address, kProgramBlock);
  PutWord(static_cast<uint16_t>(blockAddress & 0xFFFF));
  PutByte(static_cast<uint8_t>(blockAddress >> 16));
  Transact({kProgramReplyMs});
}

LoaderOutcome TDL_RS::RunLoader240(const std::string& fileName, bool check, double clockHz,
                                   uint16_t expectedType, bool* sendingBlocks) {
  SetActive(true);
  const uint32_t savedBaud = BaudRate;
  const std::optional<uint32_t> rate = LoaderBaudRate(clockHz);
  if (rate) SetBaudRate(*rate);
  if (!rate || BaudRate != *rate) {
    if (rate) SetBaudRate(savedBaud);
    platform::ErrorBox(platform_.ui, kCannotSetBaud);
    return LoaderOutcome::kLinkFailed;
  }
  if (fileName.empty()) return LoaderOutcome::kFileRefused;
  std::string problem;
  const std::optional<std::vector<uint8_t>> image =
      ReadImage(fileName, kLoader240ImageMaxBytes, problem);
  if (!image) {
    SetBaudRate(savedBaud);
    platform::ErrorBox(platform_.ui, problem);
    return LoaderOutcome::kFileRefused;
  }

  LoaderSession session(*this, savedBaud);
  platform::Progress& progress = session.Progress();
  if (!WaitForLoader(kLoader240Address, progress)) return LoaderOutcome::kCancelled;
  progress.SetLabel(kIdentifyingMcu);
  uint16_t type = 0;
  try {
    GetByte();
    type = GetWord();
  } catch (const LinkError& e) {  // a reply too short to hold the type code
    platform::ErrorBox(platform_.ui, e.what());
    return LoaderOutcome::kLinkFailed;
  }
  const std::optional<LoaderGeometry> geometry = Loader240Geometry(type);
  if ((check && type != expectedType) || !geometry) {
    platform::ErrorBox(platform_.ui, kWrongMcu);
    return LoaderOutcome::kWrongDevice;
  }
  if (image->size() > geometry->largestImage) {
    platform::ErrorBox(platform_.ui, kProgramTooLong);
    return LoaderOutcome::kFileRefused;
  }

  try {
    progress.SetLabel(kErasingDevice);
    Request(kLoader240Address, kErase, {kEraseReplyMs});

    progress.SetLabel(kLoadingProgram);
    progress.SetGaugeVisible(true);
    if (sendingBlocks) *sendingBlocks = true;
    // A remainder shorter than one block is not sent.
    const auto blocks = static_cast<uint32_t>(image->size() / geometry->blockSize);
    for (uint32_t b = 1; b <= blocks; ++b) {
      if (progress.Cancelled()) return LoaderOutcome::kCancelled;
      const uint32_t offset = (b - 1) * geometry->blockSize;
      SendLoaderBlock(kLoader240Address, image->data() + offset, *geometry, offset);
      progress.SetProgress(LoaderGaugePercent(b, blocks));
    }

    Request(kLoader240Address, kFinish, {kFinishReplyMs});
  } catch (const LinkError& e) {
    platform::ErrorBox(platform_.ui, e.what());
    return LoaderOutcome::kLinkFailed;
  }
  platform::InfoBox(platform_.ui, kLoadDone);
  return LoaderOutcome::kDone;
}

LoaderOutcome TDL_RS::RunLoader241(const std::string& fileName, bool check, uint16_t expectedType,
                                   uint8_t expectedVariant, bool* sendingBlocks) {
  const uint32_t savedBaud = BaudRate;
  SetBaudRate(k241Baud);
  if (fileName.empty()) return LoaderOutcome::kFileRefused;
  std::string problem;
  std::optional<std::vector<uint8_t>> image = ReadImage(fileName, kLoader241ImageMaxBytes, problem);
  if (!image) {
    platform::ErrorBox(platform_.ui, problem);
    return LoaderOutcome::kFileRefused;
  }

  LoaderSession session(*this, savedBaud);
  platform::Progress& progress = session.Progress();
  if (!WaitForLoader(kLoader241Address, progress)) return LoaderOutcome::kCancelled;
  progress.SetLabel(kIdentifyingMcu);
  uint16_t type = 0;
  uint8_t variant = 0;
  uint8_t identifyBytes[kIdentifyBytes241];
  try {
    type = GetWord();
    GetWord();  // two bytes the loader does not need
    variant = static_cast<uint8_t>(GetByte() >> 4);
    GetByte();
    for (uint8_t& b : identifyBytes) b = GetByte();
  } catch (const LinkError& e) {  // a reply too short to hold the identification
    platform::ErrorBox(platform_.ui, e.what());
    return LoaderOutcome::kLinkFailed;
  }
  if (check && (type != expectedType || variant != expectedVariant || type != k241CheckedType)) {
    platform::ErrorBox(platform_.ui, kWrongMcu);
    return LoaderOutcome::kWrongDevice;
  }
  if (!Loader241ImageFits(image->size())) {
    platform::ErrorBox(platform_.ui, kProgramTooLong);
    return LoaderOutcome::kFileRefused;
  }
  const LoaderGeometry geometry = Loader241Geometry();
  const auto blocks = static_cast<uint32_t>(image->size() / geometry.blockSize);
  // The device's identification goes in place of the image's first bytes; an image shorter than
  // six bytes takes only as many as it has (it sends no block anyway).
  for (size_t i = 0; i < image->size() && i < kIdentifyBytes241; ++i)
    (*image)[i] = identifyBytes[i];

  progress.SetLabel(kLoadingProgram);
  progress.SetGaugeVisible(true);
  if (sendingBlocks) *sendingBlocks = true;
  try {
    for (uint32_t b = 1; b <= blocks; ++b) {
      if (progress.Cancelled()) return LoaderOutcome::kCancelled;
      // The device's second block is never sent; the gauge stays where it is.
      if (b == 2) continue;
      SendLoaderBlock(kLoader241Address, image->data() + (b - 1) * geometry.blockSize, geometry,
                      (b - 1) * k241AddressUnitsPerBlock);
      progress.SetProgress(LoaderGaugePercent(b, blocks));
    }
  } catch (const LinkError& e) {
    platform::ErrorBox(platform_.ui, e.what());
    return LoaderOutcome::kLinkFailed;
  }
  try {
    Request(kLoader241Address, kFinish, {kFinishReplyMs});
  } catch (const LinkError&) {
    // An unanswered Finish is no failure here: every block has been programmed already.
  }
  platform::InfoBox(platform_.ui, kLoadDone);
  return LoaderOutcome::kDone;
}

}  // namespace dl
