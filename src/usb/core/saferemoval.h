#pragma once
// Safe removal of the USB cartridge: the rules around the library that asks
// the system to stop the cartridge's device. The library is reached through
// small interfaces, so the same rules serve the maker's library on Windows,
// our own sysfs layer elsewhere, and test doubles.
//
// The outcome never claims a removal that did not happen: a missing,
// unloadable or incomplete library, or a system where the library is not
// used, is "not removed" with its reason.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lumen::usb {

inline constexpr const char* kRemovalLibraryName = "TarkoSafeUsb.dll";
inline constexpr const char* kRemovalExportName = "RemoverCartuchoTarko";

// The library's one operation.
class RemovalLibrary {
 public:
  virtual ~RemovalLibrary() = default;
  // Asks the system to stop the cartridge's device; sets *removed nonzero
  // when it was removed. Returns a status in the manner of a COM result,
  // negative meaning failure.
  virtual std::int32_t RemoverCartuchoTarko(std::uint8_t* removed) = 0;
  // The system's text for a negative status.
  virtual std::string StatusText(std::int32_t status) const = 0;
  // Why the last call removed nothing although its status was not negative;
  // empty when the library does not say.
  virtual std::string NotRemovedText() const { return {}; }
};

// A library file loaded and its export looked up.
struct LoadedRemovalLibrary {
  enum class State { Loaded, NotLoadable, ExportMissing };
  State state = State::NotLoadable;
  std::unique_ptr<RemovalLibrary> library;  // when Loaded; releases the library when destroyed
  std::string detail;                       // the system's text of a failed load
  // NotLoadable because it is built for the other processor width (a 32-bit
  // library in a 64-bit program, Windows error 193): a helper may call it.
  bool otherArchitecture = false;
};

enum class RemovalResult { Removed, NotRemoved, Error };

enum class NotRemovedReason {
  None,
  OlderSystem,         // version code below 8: the system has no safe removal for it
  UseSystemRemoval,    // 32-bit program on a 64-bit system of codes 18, 20, 22: the library is not used
  LibraryMissing,      // in neither the program's folder nor the system folder
  LibraryNotLoadable,  // present, but the system would not load it
  ExportMissing,       // loaded, without its export
  NotReleased,         // called; the device was not released
};

struct RemovalOutcome {
  RemovalResult result = RemovalResult::NotRemoved;
  NotRemovedReason reason = NotRemovedReason::None;
  std::int32_t status = 0;  // the library's status, when it was called
  std::string detail;       // the system's text: of an error, a failed load, or a device not released
  bool Removed() const { return result == RemovalResult::Removed; }
};

// What finding and loading the library needs of the system.
class RemovalLibraryHost {
 public:
  virtual ~RemovalLibraryHost() = default;
  virtual std::string ProgramFolder() const = 0;
  virtual std::string SystemFolder() const = 0;
  virtual bool FileExists(const std::string& path) const = 0;
  // Loads the file by its full path (never by a bare name, so no other folder
  // of the system's search can supply a different file).
  virtual LoadedRemovalLibrary Load(const std::string& path) = 0;
  // A library this process cannot load because of its processor width is
  // called by a helper process of the other width; nullopt when there is no
  // such helper. The outcome is the helper's whole answer.
  virtual std::optional<RemovalOutcome> RemoveThroughHelper() { return std::nullopt; }
};

// The version rules: a refusal, or nullopt when the removal may go ahead.
std::optional<RemovalOutcome> RemovalRefusedByVersion(std::uint16_t versionCode);

// The library's file: the program's folder first, then the system folder;
// empty when it is in neither.
std::string FindRemovalLibrary(const RemovalLibraryHost& host);

// Calls a loaded library and reads its answer.
RemovalOutcome CallRemovalLibrary(RemovalLibrary& library);

// The whole operation with a library found and loaded through the host.
RemovalOutcome SafeRemoveCartridge(std::uint16_t versionCode, RemovalLibraryHost& host);
// The whole operation with a library the program carries itself (no file to find).
RemovalOutcome SafeRemoveCartridge(std::uint16_t versionCode, RemovalLibrary& library);

// Texts of the operation.
std::string RemovalQuestion();  // asked before; Yes/No (kind 1)
struct RemovalMessage {
  std::string text;
  int kind = 0;  // 0 information, 5 exclamation, 6 stop sign
};
// What the user is told afterwards: the success message, or that the
// cartridge was not removed and why.
RemovalMessage MessageAfterRemoval(const RemovalOutcome& outcome);

}  // namespace lumen::usb
