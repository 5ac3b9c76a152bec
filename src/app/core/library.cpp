/*
 * Shared, platform-independent part of run-time library handling: moving a RuntimeLibrary, listing
 * and finding candidate files for a bare name, and wording a load failure for the user.
 * LibraryCandidates and LocateLibrary walk ProgramDirectories in order. LibraryCandidates then
 * falls back to the bare name, and LocateLibrary to the system folder. The platform files supply
 * Load, Unload, Export and SystemLibraryFolder.
 */
#include "library.h"

#include <utility>

#include "fileutil.h"
#include "settings.h"
#include "translation.h"

namespace lumen {
namespace {

// Adds a separator only when dir lacks one, so "/opt/app" + "x.so" gives "/opt/app/x.so" and
// "C:\app\" + "x.dll" stays "C:\app\x.dll"; an empty dir gives the name alone.
std::string Joined(std::string dir, const std::string& name) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + name;
}

}  // namespace

RuntimeLibrary::~RuntimeLibrary() { Unload(); }

RuntimeLibrary::RuntimeLibrary(RuntimeLibrary&& other) noexcept { *this = std::move(other); }

RuntimeLibrary& RuntimeLibrary::operator=(RuntimeLibrary&& other) noexcept {
  if (this != &other) {
    // Frees whatever this object held before taking over; the source is left with a null handle,
    // so its destructor frees nothing.
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    fileName_ = std::move(other.fileName_);
    failure_ = std::exchange(other.failure_, LibraryFailure::None);
    failureText_ = std::move(other.failureText_);
  }
  return *this;
}

std::vector<std::string> LibraryCandidates(const std::string& bareName) {
  std::vector<std::string> candidates;
  for (const std::string& dir : ProgramDirectories())
    if (!dir.empty()) candidates.push_back(Joined(dir, bareName));
  // Last comes the bare name alone, so Load leaves the choice of file to the system's own search.
  candidates.push_back(bareName);
  return candidates;
}

std::string LocateLibrary(const std::string& bareName) {
  for (const std::string& dir : ProgramDirectories()) {
    if (dir.empty()) continue;
    const std::string file = Joined(dir, bareName);
    if (FileExists(file)) return file;
  }
  const std::string system = SystemLibraryFolder();
  // Tried only when the platform reports a system folder; away from Windows it is empty and the
  // step is skipped.
  if (!system.empty() && FileExists(Joined(system, bareName))) return Joined(system, bareName);
  return {};
}

std::string DescribeLibraryFailure(const std::string& fileName, LibraryFailure failure, const std::string& systemText) {
  // Parts are joined with "\r", which the stderr service turns into newlines.
  std::string text = Translate("NAO FOI POSSIVEL CARREGAR A BIBLIOTECA") + "\r" + fileName;
  if (failure == LibraryFailure::WrongArchitecture) text += "\r" + Translate("BIBLIOTECA DE OUTRA ARQUITETURA");
  if (!systemText.empty()) text += "\r(" + systemText + ")";
  return text;
}

}  // namespace lumen
