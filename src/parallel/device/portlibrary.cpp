#include "parallel/device/portlibrary.h"

#include <QLoggingCategory>
#include <algorithm>
#include <string_view>

#include "app/core/fileutil.h"
#include "parallel/device/bridgeportlibrary.h"
#include "parallel/device/iocompnames.h"

Q_LOGGING_CATEGORY(lcPortLibrary, "lumen.parallel.device", QtWarningMsg)

namespace lumen {
namespace {

bool SimulatorFolderNamed() { return !qEnvironmentVariableIsEmpty(kSimulatorDirVariable); }

// The six functions with the outside library's calling convention, every
// argument a 32-bit value. The two send-buffer calls' results are not relied
// on; reading the result register of a function that returns nothing is harmless.
using CountChipFn = std::int32_t(LUMEN_LIBRARY_CALL*)(std::uint32_t port);
using RecebeBufferFn = std::int32_t(LUMEN_LIBRARY_CALL*)(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                                          std::uint32_t count);
using PegaByteFn = std::int32_t(LUMEN_LIBRARY_CALL*)();
using SetQuantBytesEnvioFn = std::int32_t(LUMEN_LIBRARY_CALL*)(std::uint32_t count);
using EnviaByteFn = std::int32_t(LUMEN_LIBRARY_CALL*)(std::uint32_t value);
using EnviaBuffer64Fn = std::int32_t(LUMEN_LIBRARY_CALL*)(std::uint32_t port, std::uint32_t chip,
                                                           std::uint32_t address);

class BoundPortFunctions final : public PortAccess {
 public:
  bool Available() const override { return true; }
  std::int32_t CountChip(std::uint32_t port) override { return countChip(port); }
  std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                            std::uint32_t count) override {
    return recebeBuffer(port, chip, address, count);
  }
  std::int32_t PegaByte() override { return pegaByte(); }
  void SetQuantBytesEnvio(std::uint32_t count) override { setQuantBytesEnvio(count); }
  void EnviaByte(std::uint32_t value) override { enviaByte(value); }
  std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) override {
    return enviaBuffer64(port, chip, address);
  }

  CountChipFn countChip = nullptr;
  RecebeBufferFn recebeBuffer = nullptr;
  PegaByteFn pegaByte = nullptr;
  SetQuantBytesEnvioFn setQuantBytesEnvio = nullptr;
  EnviaByteFn enviaByte = nullptr;
  EnviaBuffer64Fn enviaBuffer64 = nullptr;
};

// nullptr when any of the six is missing. The library must outlive the result.
std::unique_ptr<PortAccess> BindPortFunctions(const RuntimeLibrary& library) {
  auto calls = std::make_unique<BoundPortFunctions>();
  const bool complete = library.Bind("CountChip", 4, calls->countChip) &&
                        library.Bind("RecebeBuffer", 16, calls->recebeBuffer) &&
                        library.Bind("PegaByte", 0, calls->pegaByte) &&
                        library.Bind("SetQuantBytesEnvio", 4, calls->setQuantBytesEnvio) &&
                        library.Bind("EnviaByte", 4, calls->enviaByte) &&
                        library.Bind("EnviaBuffer64", 12, calls->enviaBuffer64);
  if (!complete) return nullptr;
  return calls;
}

}  // namespace

bool IsPortLibraryStandIn(const std::string& fileName) {
  if (!FileExists(fileName)) return false;
  try {
    // Any real port-access library is far smaller than this.
    const std::vector<std::uint8_t> bytes = ReadRegularFile(fileName, 64u << 20);
    const std::string_view marker(kSimulatorMarkerSymbol);
    return std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) != bytes.end();
  } catch (const std::exception&) {
    return false;
  }
}

PortLibrary::PortLibrary(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // The stand-in is not even loaded while no folder of chip images is named:
    // once loaded, the system would hand it out again for the bare name, and a
    // real library further down the list would never be reached.
    if (!SimulatorFolderNamed() && IsPortLibraryStandIn(candidate)) {
      qCDebug(lcPortLibrary) << "simulated library passed over:" << candidate.c_str();
      continue;
    }
    if (!library_.Load(candidate)) {
      qCDebug(lcPortLibrary) << "not loaded:" << candidate.c_str() << library_.FailureText().c_str();
      if (library_.Failure() != LibraryFailure::NotFound && reason_.empty()) {
        failure_ = library_.Failure();
        reason_ = DescribeLibraryFailure(candidate, library_.Failure(), library_.FailureText());
        qCWarning(lcPortLibrary) << "port-access library present but not loadable:" << candidate.c_str()
                                 << library_.FailureText().c_str();
      }
      continue;
    }
    if (library_.Export(kSimulatorMarkerSymbol) && !SimulatorFolderNamed()) {
      qCDebug(lcPortLibrary) << "simulated library skipped:" << library_.FileName().c_str();
      library_.Unload();
      continue;
    }
    std::unique_ptr<PortAccess> calls = BindPortFunctions(library_);
    if (!calls) {
      qCDebug(lcPortLibrary) << "a port-access function is missing in" << library_.FileName().c_str();
      library_.Unload();
      continue;
    }
    qCDebug(lcPortLibrary) << "port-access library:" << library_.FileName().c_str();
    fileName_ = library_.FileName();
    calls_ = std::move(calls);
    return;
  }
}

PortLibrary::~PortLibrary() {
  // The bound functions go before the library that holds them.
  calls_.reset();
}

std::int32_t PortLibrary::CountChip(std::uint32_t port) { return Calls().CountChip(port); }

std::int32_t PortLibrary::RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                       std::uint32_t count) {
  return Calls().RecebeBuffer(port, chip, address, count);
}

std::int32_t PortLibrary::PegaByte() { return Calls().PegaByte(); }

void PortLibrary::SetQuantBytesEnvio(std::uint32_t count) { Calls().SetQuantBytesEnvio(count); }

void PortLibrary::EnviaByte(std::uint32_t value) { Calls().EnviaByte(value); }

std::int32_t PortLibrary::EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) {
  return Calls().EnviaBuffer64(port, chip, address);
}

std::vector<std::string> DefaultPortLibraryCandidates() { return LibraryCandidates(kPortLibraryFileName); }

PortAccessRoute ChoosePortAccess(bool libraryUsable, LibraryFailure failure, bool bridgeAvailable) {
  if (libraryUsable) return PortAccessRoute::Library;
  // Only a library of the other width is the helper's to load; one that is
  // missing, damaged or lacks a function would fail there just the same.
  if (failure == LibraryFailure::WrongArchitecture && bridgeAvailable) return PortAccessRoute::Bridge;
  return PortAccessRoute::None;
}

PortAccess& InstallPortAccess(PortLibrary& library, bool bridgeAvailable) {
  // A port access installed earlier (the library itself, or a test's) stays.
  if (CartridgePortInstalled()) return CartridgePort();
  if (ChoosePortAccess(library.Available(), library.Failure(), bridgeAvailable) == PortAccessRoute::Bridge) {
    qCDebug(lcPortLibrary) << "port-access library for another processor width: calls go through the helper";
    return InstallBridgedPortAccess();
  }
  SetCartridgePort(&library);
  return library;
}

PortAccess& InstallPortLibrary() {
  if (CartridgePortInstalled()) return CartridgePort();
  static PortLibrary library(DefaultPortLibraryCandidates());
  return InstallPortAccess(library, BridgeAvailable());
}

}  // namespace lumen
