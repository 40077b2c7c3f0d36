#pragma once
// Writes the device's stores into a folder, for checking after a run:
//   settings.bin          the whole settings memory from address 0 (a valid --settings image)
//   block_XXXXXXXX.bin    one 4096-byte file per programmed block, named by its address in
//                         8 upper-case hex digits (block_9D000000.bin)
//   loader_image.bin      with a loader at 240 or 241: its flash from offset 0 to the end of the
//                         highest block programmed (empty when none was)
// The folder is created when missing; files of an earlier dump with other names are left alone.

#include <string>

#include "device.h"

namespace sim {

// Creates `dir` when missing and checks that it is a folder this process may write into. Called at
// start-up, so that a bad --dump path is reported at once and not after a whole session.
bool PrepareDumpDir(const std::string& dir, std::string& error);

bool DumpStores(Device& device, const std::string& dir, std::string& error);

std::string BlockFileName(uint32_t address);

constexpr char kLoaderImageFile[] = "loader_image.bin";

}  // namespace sim
