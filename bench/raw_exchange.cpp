// The machine's own floor for bench_service: the exchange of a 128-byte chunk request done with
// nothing but system calls, as no tool can do it faster. It pauses 2 ms (std::this_thread::
// sleep_for, as the link's clock does), writes the 135-byte LoadBlockChunk request, and reads its
// echo and the 6-byte reply with poll and read: no priorities, no purges, no window messages.
// What it takes above its floor is the time of the pseudo-terminal, the simulator and the
// processor wake-ups of this machine. (The frames are built by the simulator's frame code, outside
// the time measured.)
//
// Usage: bench_raw_exchange PTY COUNT
// Prints "exchanges COUNT wall SECONDS cpu SECONDS"; exit status 1 when an exchange fails.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "commands.h"
#include "frame_codec.h"

namespace {

constexpr int kChunkBytes = 128;
constexpr int kChunksPerBlock = static_cast<int>(boot::kBlockBytes) / kChunkBytes;
constexpr int kLimitMs = 2000;  // for one read; only a broken exchange waits that long

// Reads exactly `count` bytes; false when they do not come.
bool ReadExactly(int fd, size_t count) {
  uint8_t buffer[512];
  size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kLimitMs) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool Exchange(int fd, const std::vector<uint8_t>& request, size_t replyBytes) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    return false;
  }
  return ReadExactly(fd, request.size() + replyBytes);  // the echo, then the reply
}

double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_raw_exchange PTY COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
  const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (fd < 0 || ::tcgetattr(fd, &raw) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  ::cfmakeraw(&raw);
  ::cfsetspeed(&raw, B19200);
  ::tcsetattr(fd, TCSANOW, &raw);

  // The first Identify starts the bootloader; its reply is 13 bytes.
  if (!Exchange(fd, sim::BuildRequest(boot::BootloaderAddress, boot::kIdentify), 13)) {
    std::fprintf(stderr, "no answer to Identify\n");
    return 1;
  }
  std::vector<std::vector<uint8_t>> requests;
  for (int c = 0; c < kChunksPerBlock; ++c) {
    std::vector<uint8_t> data(1 + kChunkBytes, static_cast<uint8_t>(c * 5 + 1));
    data[0] = static_cast<uint8_t>(c);
    requests.push_back(sim::BuildRequest(boot::BootloaderAddress, boot::kLoadBlockChunk, data));
  }
  const double cpu0 = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (!Exchange(fd, requests[static_cast<size_t>(i % kChunksPerBlock)], 6)) {
      std::fprintf(stderr, "exchange %d failed\n", i + 1);
      return 1;
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("exchanges %d wall %.6f cpu %.6f\n", count, wall, ProcessorSeconds() - cpu0);
  ::close(fd);
  return 0;
}
