// Simulated port-access library: the six calls of the parallel cartridge
// served from chip image files, so collection and erasure can be tried and
// tested without a cartridge. Not a driver. On Windows it is a 32-bit
// _IoComp.dll with the standard calling convention and plain export names,
// for the 32-bit helper; elsewhere the C calling convention.
//
// The folder named by LUMEN_IOCOMP_SIM_DIR holds:
//   chip0.bin, chip1.bin, ...  one 32768-byte image per chip; the chips are the
//                              files numbered from 0 up to the first gap
//   port                       optional; a decimal port (888, 632): any other
//                              port then has no cartridge. Without it every
//                              port answers.
//   fail-read-N                every read of chip N fails
//   fail-write-N               every write of chip N fails (nothing is written)
//   crash-N                    a read of chip N ends the process abruptly, as a
//                              library that faults would (for the helper's tests)
// Without the variable there is no cartridge (CountChip answers 0).
// Addresses past the end of a chip (a collection reads 32769 bytes from 0)
// answer FF, as erased memory does; a short image file reads as FF past its
// end and is brought to full size by the next write.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "parallel/device/iocompnames.h"

#if defined(_WIN32)
#define IOCOMP_EXPORT extern "C" __declspec(dllexport)
#define IOCOMP_CALL __stdcall
#else
#define IOCOMP_EXPORT extern "C" __attribute__((visibility("default")))
#define IOCOMP_CALL
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChipBytes = 32768;
constexpr std::uint32_t kMaxTransfer = 1u << 20;  // far above any real request
constexpr std::uint8_t kBlank = 0xFF;
constexpr int kMaxChips = 256;

std::vector<std::uint8_t> gReceive;
std::size_t gReceivePos = 0;
std::vector<std::uint8_t> gSend;
std::uint32_t gSendSize = 0;

// The folder of chip images, empty when none is named.
fs::path Folder() {
  const char* dir = std::getenv(lumen::kSimulatorDirVariable);
  if (dir == nullptr || *dir == '\0') return {};
  return fs::path(dir);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

fs::path ChipFile(const fs::path& folder, std::uint32_t chip) {
  return folder / ("chip" + std::to_string(chip) + ".bin");
}

bool PortAnswers(const fs::path& folder, std::uint32_t port) {
  std::ifstream in(folder / "port");
  if (!in) return true;
  long configured = -1;
  in >> configured;
  return in && configured == static_cast<long>(port);
}

int Chips(const fs::path& folder) {
  int n = 0;
  while (n < kMaxChips && Exists(ChipFile(folder, static_cast<std::uint32_t>(n)))) ++n;
  return n;
}

// The folder when the port has a cartridge with that chip; empty otherwise.
fs::path ChipFolder(std::uint32_t port, std::uint32_t chip) {
  fs::path folder = Folder();
  if (folder.empty() || !PortAnswers(folder, port)) return {};
  if (chip >= static_cast<std::uint32_t>(Chips(folder))) return {};
  return folder;
}

bool ReadImage(const fs::path& file, std::vector<std::uint8_t>& image) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  image.assign(kChipBytes, kBlank);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(kChipBytes));
  return !in.bad();
}

}  // namespace

IOCOMP_EXPORT std::int32_t IOCOMP_CALL LumenIoCompSimulator() { return 1; }

IOCOMP_EXPORT std::int32_t IOCOMP_CALL CountChip(std::uint32_t port) {
  const fs::path folder = Folder();
  if (folder.empty() || !PortAnswers(folder, port)) return 0;
  return Chips(folder);
}

IOCOMP_EXPORT std::int32_t IOCOMP_CALL RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                        std::uint32_t count) {
  gReceive.clear();
  gReceivePos = 0;
  const fs::path folder = ChipFolder(port, chip);
  if (folder.empty() || count == 0 || count > kMaxTransfer) return 1;
  if (Exists(folder / ("crash-" + std::to_string(chip)))) std::_Exit(77);
  if (Exists(folder / ("fail-read-" + std::to_string(chip)))) return 2;
  std::vector<std::uint8_t> image;
  if (!ReadImage(ChipFile(folder, chip), image)) return 3;
  gReceive.assign(count, kBlank);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(address) + i;
    if (at < kChipBytes) gReceive[i] = image[static_cast<std::size_t>(at)];
  }
  return 0;
}

IOCOMP_EXPORT std::int32_t IOCOMP_CALL PegaByte() {
  if (gReceivePos >= gReceive.size()) return kBlank;
  return gReceive[gReceivePos++];
}

IOCOMP_EXPORT std::int32_t IOCOMP_CALL SetQuantBytesEnvio(std::uint32_t count) {
  gSend.clear();
  gSendSize = std::min(count, kMaxTransfer);
  gSend.reserve(gSendSize);
  return 0;
}

IOCOMP_EXPORT std::int32_t IOCOMP_CALL EnviaByte(std::uint32_t value) {
  if (gSend.size() < gSendSize) gSend.push_back(static_cast<std::uint8_t>(value & 0xFF));
  return 0;
}

IOCOMP_EXPORT std::int32_t IOCOMP_CALL EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) {
  const std::vector<std::uint8_t> data = std::move(gSend);
  gSend.clear();
  const fs::path folder = ChipFolder(port, chip);
  if (folder.empty()) return 1;
  if (Exists(folder / ("fail-write-" + std::to_string(chip)))) return 2;
  const fs::path file = ChipFile(folder, chip);
  std::vector<std::uint8_t> image;
  if (!ReadImage(file, image)) return 3;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(address) + i;
    if (at >= kChipBytes) break;
    image[static_cast<std::size_t>(at)] = data[i];
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return out ? 0 : 3;
}
