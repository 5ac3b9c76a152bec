/*
 * Decides whether the cartridge can be removed safely, calls the removal library, and turns the
 * outcome into the user's message. SafeRemoveCartridge runs its steps in order: the version check,
 * the search for the library file through the host, the load, an optional helper for a library of
 * the other processor width, and then the library's call. Each early step that fails returns a
 * not-removed outcome with its reason. CallRemovalLibrary maps the status and the result byte onto
 * Removed, NotRemoved or Error. MessageAfterRemoval builds the text and the icon kind from that
 * outcome alone.
 */
#include "usb/core/saferemoval.h"

#include "app/core/translation.h"

namespace lumen::usb {
namespace {

// Builds a not-removed outcome; status stays 0 because the library was never called.
RemovalOutcome NotRemoved(NotRemovedReason reason, std::string detail = {}) {
  RemovalOutcome outcome;
  outcome.result = RemovalResult::NotRemoved;
  outcome.reason = reason;
  outcome.detail = std::move(detail);
  return outcome;
}

// An empty folder yields an empty path, which FindRemovalLibrary skips, so a host that reports no
// folder never sends a bare file name to the file check.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  const char last = folder.back();
  // A trailing separator of either kind is used as it is, so a folder ending in a backslash gets
  // no second separator before the name.
  if (last == '/' || last == '\\') return folder + name;
  // A Windows folder keeps its own separator.
  return folder + (folder.find('\\') != std::string::npos ? "\\" : "/") + name;
}

// Maps a reason to its translation key; None yields an empty string, which MessageAfterRemoval
// takes as "no reason line".
const char* ReasonKey(NotRemovedReason reason) {
  switch (reason) {
    case NotRemovedReason::OlderSystem:
      return LUMEN_KEY("ESTE SISTEMA OPERACIONAL NÃO PERMITE A REMOÇÃO SEGURA PELO PROGRAMA.");
    case NotRemovedReason::UseSystemRemoval:
      return LUMEN_KEY("NESTE SISTEMA A REMOÇÃO SEGURA É FEITA PELO PRÓPRIO SISTEMA OPERACIONAL.");
    case NotRemovedReason::LibraryMissing:
      return LUMEN_KEY("A BIBLIOTECA DE REMOÇÃO SEGURA NÃO FOI ENCONTRADA.");
    case NotRemovedReason::LibraryNotLoadable:
      return LUMEN_KEY("A BIBLIOTECA DE REMOÇÃO SEGURA NÃO PÔDE SER CARREGADA.");
    case NotRemovedReason::ExportMissing:
      return LUMEN_KEY("A BIBLIOTECA DE REMOÇÃO SEGURA NÃO É VÁLIDA.");
    case NotRemovedReason::NotReleased:
      return LUMEN_KEY("O SISTEMA NÃO LIBEROU O CARTUCHO.");
    case NotRemovedReason::None:
      break;
  }
  return "";
}

}  // namespace

// Codes below 8 are refused outright, and 18, 20 and 22 are left to the system's own removal; any
// other code, such as 8 or 19, lets the removal go on.
std::optional<RemovalOutcome> RemovalRefusedByVersion(std::uint16_t versionCode) {
  if (versionCode < 8) return NotRemoved(NotRemovedReason::OlderSystem);
  if (versionCode == 18 || versionCode == 20 || versionCode == 22) return NotRemoved(NotRemovedReason::UseSystemRemoval);
  return std::nullopt;
}

std::string FindRemovalLibrary(const RemovalLibraryHost& host) {
  // The program's folder is tried before the system folder, so a copy next to the program wins
  // when both exist.
  for (const std::string& folder : {host.ProgramFolder(), host.SystemFolder()}) {
    const std::string path = JoinPath(folder, kRemovalLibraryName);
    if (!path.empty() && host.FileExists(path)) return path;
  }
  return {};
}

// removed starts at 0, so a library that never writes it reports not released. A negative status
// wins over the byte: status -5 with the byte set still gives Error, with the library's text for
// -5.
RemovalOutcome CallRemovalLibrary(RemovalLibrary& library) {
  std::uint8_t removed = 0;
  const std::int32_t status = library.RemoverCartuchoTarko(&removed);
  RemovalOutcome outcome;
  outcome.status = status;
  if (status < 0) {
    outcome.result = RemovalResult::Error;
    outcome.detail = library.StatusText(status);
  } else if (removed != 0) {
    outcome.result = RemovalResult::Removed;
  } else {
    outcome.result = RemovalResult::NotRemoved;
    outcome.reason = NotRemovedReason::NotReleased;
    outcome.detail = library.NotRemovedText();
  }
  return outcome;
}

// Each refusal returns before the next step runs, so nothing is loaded for a refused version and
// nothing is called without a found file.
RemovalOutcome SafeRemoveCartridge(std::uint16_t versionCode, RemovalLibraryHost& host) {
  if (auto refused = RemovalRefusedByVersion(versionCode)) return *refused;
  const std::string path = FindRemovalLibrary(host);
  if (path.empty()) return NotRemoved(NotRemovedReason::LibraryMissing);
  LoadedRemovalLibrary loaded = host.Load(path);
  switch (loaded.state) {
    case LoadedRemovalLibrary::State::NotLoadable:
      // Only a library of the other processor width is offered to the helper, and the helper's
      // outcome is returned whole. Without a helper, or on any other load failure, the result is
      // LibraryNotLoadable with the load's text.
      if (loaded.otherArchitecture)
        if (auto helped = host.RemoveThroughHelper()) return *helped;
      return NotRemoved(NotRemovedReason::LibraryNotLoadable, loaded.detail);
    case LoadedRemovalLibrary::State::ExportMissing:
      return NotRemoved(NotRemovedReason::ExportMissing, loaded.detail);
    case LoadedRemovalLibrary::State::Loaded:
      break;
  }
  // A Loaded state that carries no library object is treated as not loadable.
  if (!loaded.library) return NotRemoved(NotRemovedReason::LibraryNotLoadable, loaded.detail);
  return CallRemovalLibrary(*loaded.library);
}

// The same version rules apply, but no file is looked for, since the caller supplies the library
// itself.
RemovalOutcome SafeRemoveCartridge(std::uint16_t versionCode, RemovalLibrary& library) {
  if (auto refused = RemovalRefusedByVersion(versionCode)) return *refused;
  return CallRemovalLibrary(library);
}

std::string RemovalQuestion() { return Translate("DESEJA REMOVER AGORA O CARTUCHO TARKO USB?"); }

// Success gives kind 0 with the success text alone. An Error gives kind 6 with the library's text.
// Any other outcome gives kind 5 with the reason's text, the detail and a closing warning. Each
// added part follows a carriage return.
RemovalMessage MessageAfterRemoval(const RemovalOutcome& outcome) {
  RemovalMessage message;
  if (outcome.Removed()) {
    message.text = Translate(
        "O CARTUCHO FOI REMOVIDO COM SUCESSO DE SEU SISTEMA. RECONECTE O DISPOSITIVO PARA USAR NOVAMENTE.");
    return message;
  }
  message.text = Translate("O CARTUCHO NÃO FOI REMOVIDO.");
  if (outcome.result == RemovalResult::Error) {
    message.kind = 6;
    if (!outcome.detail.empty()) message.text += "\r" + outcome.detail;
    return message;
  }
  message.kind = 5;
  // A reason with no key, such as None, adds no line, but the detail is still appended.
  if (const char* key = ReasonKey(outcome.reason); *key != '\0') message.text += "\r" + Translate(key);
  if (!outcome.detail.empty()) message.text += "\r" + outcome.detail;
  message.text += "\r" + Translate("NÃO RETIRE O CARTUCHO ANTES DE USAR A REMOÇÃO SEGURA DO SISTEMA.");
  return message;
}

}  // namespace lumen::usb
