#pragma once
// The port-access library, loaded at run time and never linked, so the
// program starts and runs without it: a missing library, or one that lacks any
// of the six functions, is "no cartridge". One that is there but cannot be
// loaded (a 32-bit DLL met by a 64-bit build) is said to be so.
#include <memory>
#include <string>
#include <vector>

#include "app/core/library.h"
#include "parallel/core/portaccess.h"

namespace lumen {

class PortLibrary final : public PortAccess {
 public:
  // Tries the candidates in order (full file names, or a bare name for the
  // system's own library search) and keeps the first usable one. The
  // project's stand-in is passed over unless its folder of chip images is named.
  explicit PortLibrary(const std::vector<std::string>& candidates);
  ~PortLibrary() override;
  PortLibrary(const PortLibrary&) = delete;
  PortLibrary& operator=(const PortLibrary&) = delete;

  bool Available() const override { return calls_ != nullptr; }
  std::string UnavailableReason() const override { return calls_ ? std::string() : reason_; }
  // The file actually loaded; empty when none.
  const std::string& FileName() const { return fileName_; }
  // Why the first library that is there could not be loaded; None when every
  // candidate was missing or one loaded.
  LibraryFailure Failure() const { return calls_ ? LibraryFailure::None : failure_; }

  std::int32_t CountChip(std::uint32_t port) override;
  std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                            std::uint32_t count) override;
  std::int32_t PegaByte() override;
  void SetQuantBytesEnvio(std::uint32_t count) override;
  void EnviaByte(std::uint32_t value) override;
  std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) override;

 private:
  PortAccess& Calls() { return calls_ ? *calls_ : static_cast<PortAccess&>(none_); }

  RuntimeLibrary library_;
  std::unique_ptr<PortAccess> calls_;  // the bound functions; null = no library
  NoPortAccess none_;
  std::string fileName_;
  std::string reason_;  // why a library that is there could not be used
  LibraryFailure failure_ = LibraryFailure::None;
};

// The program's folders (each + kPortLibraryFileName), then the bare name for
// the system's library search.
std::vector<std::string> DefaultPortLibraryCandidates();

// True when the file is the project's stand-in (it carries the marker export's
// name), found without loading it.
bool IsPortLibraryStandIn(const std::string& fileName);

// How the program reaches the cartridge once the library has been tried.
enum class PortAccessRoute {
  Library,  // the library loaded: its own calls
  Bridge,   // it is there but built for another processor width, and the 32-bit helper can load it
  None,     // neither: no cartridge, told with the library's reason when it is there but unusable
};
// The choice: the library when usable; the helper when the library failed for
// its processor width (a 32-bit DLL met by a 64-bit program, the system's
// error 193) and this program can hand its calls to the helper.
PortAccessRoute ChoosePortAccess(bool libraryUsable, LibraryFailure failure, bool bridgeAvailable);

// Whether this build hands the calls of a library it cannot load to the
// 32-bit helper: true in a 64-bit Windows program.
bool BridgeAvailable();

// Installs what the route of `library` leads to as the program-wide
// CartridgePort (the library itself, or the port access through the helper)
// and returns it. When a port access is installed already, that one is kept.
PortAccess& InstallPortAccess(PortLibrary& library, bool bridgeAvailable);

// Loads the library from the default places on first use and installs the
// port access its route leads to (InstallPortAccess with BridgeAvailable()).
// When a port access is installed already, that one is kept and returned.
PortAccess& InstallPortLibrary();

}  // namespace lumen
