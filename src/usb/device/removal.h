#pragma once
// Safe removal as this machine does it. On Windows: the maker's library from
// the program's folder, then the system folder, loaded through the program's
// loader; a 32-bit library that this 64-bit program cannot load is called
// through the 32-bit helper instead. Elsewhere: the program's own sysfs layer
// releases the USB device behind the cartridge's port.
#include <functional>
#include <optional>
#include <string>

#include "app/core/bridgeclient.h"
#include "usb/core/saferemoval.h"

namespace lumen::usb {

// The library found and loaded through app/core/library.h; its export bound
// with the outside libraries' calling convention and a one-byte result.
class LoadedLibraryHost : public RemovalLibraryHost {
 public:
  // This machine's folders: the program's own folder and the system folder.
  LoadedLibraryHost();
  LoadedLibraryHost(std::string programFolder, std::string systemFolder);

  std::string ProgramFolder() const override { return programFolder_; }
  std::string SystemFolder() const override { return systemFolder_; }
  bool FileExists(const std::string& path) const override;
  LoadedRemovalLibrary Load(const std::string& path) override;
  std::optional<RemovalOutcome> RemoveThroughHelper() override;

  // Calls the library of the other width; empty: no helper. By default the
  // 32-bit helper on Windows, none elsewhere.
  std::function<RemovalOutcome()> helper;

 private:
  std::string programFolder_;
  std::string systemFolder_;
};

// The helper's answer as an outcome (the status text is the system's).
RemovalOutcome OutcomeThroughHelper(const bridge::RemovalResult& answer);
// The helper of this platform (see LoadedLibraryHost::helper).
std::function<RemovalOutcome()> DefaultRemovalHelper();

// The system's text for a status in the manner of a COM result.
std::string RemovalStatusText(std::int32_t status);

// The program's safe removal. `cartridgePort` is asked only where the removal
// needs the port (away from Windows); empty when no cartridge answered.
RemovalOutcome RemoveCartridgeSafely(std::uint16_t versionCode, const std::function<std::string()>& cartridgePort);

}  // namespace lumen::usb
