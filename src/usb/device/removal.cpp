/*
 * Loads the removal library and binds its export, or turns the 32-bit helper's answer into a
 * removal outcome. Load returns a state for each of three cases: not loadable, export missing, or
 * loaded. On success the loaded library and its bound function move together into a
 * BoundRemovalLibrary, so the function stays callable for as long as that object lives. Helper
 * answers go through the same status text as direct calls, so both paths report alike.
 */
#include "usb/device/removal.h"

#include <memory>

#include "app/core/fileutil.h"
#include "app/core/library.h"
#include "app/core/settings.h"

namespace lumen::usb {
namespace {

// RemoverCartuchoTarko: the address of a one-byte result, a 32-bit status.
using RemoverFn = std::int32_t(LUMEN_LIBRARY_CALL*)(std::uint8_t* removed);

class BoundRemovalLibrary final : public RemovalLibrary {
 public:
  // remove_ points into the code of library_, so the two are kept in one object; a function
  // pointer outliving its library would no longer be callable.
  BoundRemovalLibrary(RuntimeLibrary library, RemoverFn remove) : library_(std::move(library)), remove_(remove) {}
  std::int32_t RemoverCartuchoTarko(std::uint8_t* removed) override { return remove_(removed); }
  std::string StatusText(std::int32_t status) const override { return RemovalStatusText(status); }

 private:
  RuntimeLibrary library_;  // released with this object
  RemoverFn remove_;
};

// Takes the first non-empty entry in the order ProgramDirectories gives; with none, the program
// folder is the empty string.
std::string FirstProgramFolder() {
  for (const std::string& dir : ProgramDirectories())
    if (!dir.empty()) return dir;
  return {};
}

// Only the reason and detail are set; every other field keeps its default.
RemovalOutcome NotRemoved(NotRemovedReason reason, std::string detail = {}) {
  RemovalOutcome outcome;
  outcome.reason = reason;
  outcome.detail = std::move(detail);
  return outcome;
}

}  // namespace

LoadedLibraryHost::LoadedLibraryHost() : LoadedLibraryHost(FirstProgramFolder(), SystemLibraryFolder()) {}

LoadedLibraryHost::LoadedLibraryHost(std::string programFolder, std::string systemFolder)
    : helper(DefaultRemovalHelper()),
      programFolder_(std::move(programFolder)),
      systemFolder_(std::move(systemFolder)) {}

bool LoadedLibraryHost::FileExists(const std::string& path) const { return lumen::FileExists(path); }

LoadedRemovalLibrary LoadedLibraryHost::Load(const std::string& path) {
  LoadedRemovalLibrary loaded;
  RuntimeLibrary library;
  if (!library.Load(path)) {
    loaded.state = LoadedRemovalLibrary::State::NotLoadable;
    loaded.detail = DescribeLibraryFailure(path, library.Failure(), library.FailureText());
    // True only for the loader's wrong-architecture failure; every other load failure leaves it
    // false.
    loaded.otherArchitecture = library.Failure() == LibraryFailure::WrongArchitecture;
    return loaded;
  }
  RemoverFn remove = nullptr;
  if (!library.Bind(kRemovalExportName, 4, remove)) {
    loaded.state = LoadedRemovalLibrary::State::ExportMissing;
    loaded.detail = path;
    // The export is checked before the library is wrapped, so a library without it is never kept
    // loaded.
    return loaded;  // the library is released here
  }
  loaded.state = LoadedRemovalLibrary::State::Loaded;
  loaded.library = std::make_unique<BoundRemovalLibrary>(std::move(library), remove);
  return loaded;
}

// An empty helper gives nullopt, which is not the same as a helper that ran and failed.
std::optional<RemovalOutcome> LoadedLibraryHost::RemoveThroughHelper() {
  if (!helper) return std::nullopt;
  return helper();
}

RemovalOutcome OutcomeThroughHelper(const bridge::RemovalResult& answer) {
  switch (answer.step) {
    case bridge::RemovalStep::LibraryNotFound:
      return NotRemoved(NotRemovedReason::LibraryMissing);
    case bridge::RemovalStep::NotLoadable:
      // The system error goes through the same status text as a library status, so a load failure
      // reads like a call failure.
      return NotRemoved(NotRemovedReason::LibraryNotLoadable, RemovalStatusText(static_cast<std::int32_t>(
                                                                  answer.systemError)));
    case bridge::RemovalStep::ExportMissing:
      return NotRemoved(NotRemovedReason::ExportMissing);
    case bridge::RemovalStep::Called:
      break;
  }
  RemovalOutcome outcome;
  outcome.status = answer.status;
  // Any negative status is an error whatever removed says; a non-negative one decides on removed.
  // Status 0 with removed false leaves the result at its default and gives the reason NotReleased.
  if (answer.status < 0) {
    outcome.result = RemovalResult::Error;
    outcome.detail = RemovalStatusText(answer.status);
  } else if (answer.removed) {
    outcome.result = RemovalResult::Removed;
  } else {
    outcome.reason = NotRemovedReason::NotReleased;
  }
  return outcome;
}

}  // namespace lumen::usb
