#include "parallel/device/portlibrary.h"

#include <QLibrary>
#include <QLoggingCategory>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "parallel/device/iocompnames.h"

Q_LOGGING_CATEGORY(lcPortLibrary, "lumen.parallel.device", QtWarningMsg)

namespace lumen {
namespace {

bool SimulatorFolderNamed() { return !qEnvironmentVariableIsEmpty(kSimulatorDirVariable); }

}  // namespace

PortLibrary::PortLibrary(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    auto library = std::make_unique<QLibrary>(QString::fromStdString(candidate));
    if (!library->load()) {
      qCDebug(lcPortLibrary) << "not loaded:" << library->errorString();
      continue;
    }
    // The project's stand-in answers only when a folder of chip images is
    // named; otherwise it must not hide a real library further down the list.
    if (library->resolve(kSimulatorMarkerSymbol) && !SimulatorFolderNamed()) {
      qCDebug(lcPortLibrary) << "simulated library skipped:" << library->fileName();
      library->unload();
      continue;
    }
    std::unique_ptr<PortAccess> calls = detail::BindPortFunctions(*library);
    if (!calls) {
      qCDebug(lcPortLibrary) << "a port-access function is missing in" << library->fileName();
      library->unload();
      continue;
    }
    qCDebug(lcPortLibrary) << "port-access library:" << library->fileName();
    fileName_ = library->fileName().toStdString();
    library_ = std::move(library);
    calls_ = std::move(calls);
    return;
  }
}

PortLibrary::~PortLibrary() {
  // The bound functions go before the library that holds them. The library is
  // left loaded: another PortLibrary may share it, and the system counts loads.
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

std::vector<std::string> DefaultPortLibraryCandidates() {
  std::vector<std::string> candidates;
  for (std::string dir : ProgramDirectories()) {
    if (dir.empty()) continue;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    candidates.push_back(dir + kPortLibraryFileName);
  }
  candidates.emplace_back(kPortLibraryFileName);
  return candidates;
}

PortAccess& InstallPortLibrary() {
  // A port access installed earlier (the library itself, or a test's) stays.
  if (CartridgePortInstalled()) return CartridgePort();
  static PortLibrary library(DefaultPortLibraryCandidates());
  SetCartridgePort(&library);
  return library;
}

}  // namespace lumen
