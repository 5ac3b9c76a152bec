/*
 * Keeps the program's single settings record in step with a pluggable key-value store, and
 * prepares the working folder that those settings point into. SyncSettings first runs
 * EnsureWorkingDirectories. That step recomputes WorkDir from the documents-folder provider,
 * creates WorkDir and its "Banco" subfolder, and copies the shipped ".lsf" files from the program
 * directories. SyncSettings then overlays machine-wide values and either writes every setting to
 * the per-user key, or fills missing user entries with defaults and reads them all back through
 * Apply, which converts and range-checks each value. The store, the provider and the program
 * directories are globals that must be set before paths come out useful; ChooseFile reads and
 * updates the same record.
 */
#include "settings.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "errors.h"
#include "fileutil.h"
#include "messages.h"
#include "translation.h"

namespace lumen {

// The one record that SyncSettings loads and saves and that ChooseFile changes.
ProgramSettings Settings;
// Always ends with a separator, so full paths are formed by appending a bare file name, as
// DefaultSettings does.
std::string WorkDir;

namespace {

// Not owned. While it is null, SyncSettings does nothing beyond EnsureWorkingDirectories.
SettingsStore* gStore = nullptr;
// While unset, GetSpecialFolder answers empty, and WorkDir becomes only separator, "LumenCerto",
// separator (for example "/LumenCerto/").
std::function<std::string()> gDocuments;
// Searched in order: the first folder holding a name wins, both in FindShippedFile and in the
// ".lsf" copy loop.
std::vector<std::string> gProgramDirs;

constexpr const char* kWorkFolder = "LumenCerto";
constexpr const char* kClockFolder = "Banco";

char Separator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

// Linear scan that returns a copy of the first entry with this name, or nullopt.
std::optional<StoredValue> Find(const std::vector<std::pair<std::string, StoredValue>>& values,
                                const std::string& name) {
  for (const auto& [key, value] : values)
    if (key == name) return value;
  return std::nullopt;
}

// An integer alternative is returned as is. A string must be entirely decimal: "12" gives 12,
// while "12a" fails because ptr stops short of the end, and "" is rejected outright.
std::int64_t AsInteger(const StoredValue& value, const std::string& name) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  // Stores without types (INI files) hand back the decimal text.
  const std::string& text = std::get<std::string>(value);
  std::int64_t result = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
    throw LumenError("Invalid data type for '" + name + "'");
  return result;
}

std::string AsText(const StoredValue& value, const std::string& name) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  throw LumenError("Invalid data type for '" + name + "'");
}

// For example, 888 passes, while -1 or 70000 throws RangeError before any narrowing.
std::uint16_t AsPort(const StoredValue& value) {
  const std::int64_t port = AsInteger(value, "PortaParalela");
  if (port < 0 || port > 65535) throw RangeError("Range check error: PortaParalela");
  return static_cast<std::uint16_t>(port);
}

// Accepts INT32_MIN through UINT32_MAX. Values above INT32_MAX wrap through uint32, so 4294967295
// becomes -1.
std::int32_t AsInt32(const StoredValue& value, const std::string& name) {
  const std::int64_t v = AsInteger(value, name);
  if (v < INT32_MIN || v > UINT32_MAX) throw RangeError("Range check error: " + name);
  // A registry DWORD read back as signed.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Fixes the seven names and their order; saving writes in this order, and loading reads back in
// it. Descriptografia is stored as 0 or 1.
std::vector<std::pair<std::string, StoredValue>> AsStored(const ProgramSettings& s) {
  return {
      {"PortaParalela", std::int64_t{s.PortaParalela}},
      {"ArquivoSaida", s.ArquivoSaida},
      {"ArqPersonal", s.ArqPersonal},
      {"ArquivoIdioma", s.ArquivoIdioma},
      {"ModoComunicacao", std::int64_t{s.ModoComunicacao}},
      {"Descriptografia", std::int64_t{s.Descriptografia ? 1 : 0}},
      {"ArquivoT", s.ArquivoT},
  };
}

// Copies one stored value into memory, converting to the setting's type.
void Apply(ProgramSettings& s, const std::string& name, const StoredValue& value) {
  // A name not listed here is ignored. A bad type or range throws, and fields applied earlier in
  // the same sync stay changed.
  if (name == "PortaParalela") s.PortaParalela = AsPort(value);
  else if (name == "ArquivoSaida") s.ArquivoSaida = AsText(value, name);
  else if (name == "ArqPersonal") s.ArqPersonal = AsText(value, name);
  else if (name == "ArquivoIdioma") s.ArquivoIdioma = AsText(value, name);
  else if (name == "ModoComunicacao") s.ModoComunicacao = AsInt32(value, name);
  else if (name == "Descriptografia") s.Descriptografia = AsInteger(value, name) != 0;
  else if (name == "ArquivoT") s.ArquivoT = AsText(value, name);
}

// create_directory makes one level only, so this fails when the parent is missing. Success is
// judged by the folder existing afterward, so an already existing folder counts as success.
bool CreateOneLevel(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directory(PathFromUtf8(dir), ec);
  return !ec && DirectoryExists(dir);
}

}  // namespace

std::optional<StoredValue> MemorySettingsStore::ReadMachine(const std::string& name) {
  return Find(machine, name);
}

std::optional<StoredValue> MemorySettingsStore::ReadUser(const std::string& name) {
  return Find(user, name);
}

// A known name is overwritten in place, keeping its position; a new name is appended, which keeps
// the user list in writing order.
void MemorySettingsStore::WriteUser(const std::string& name, const StoredValue& value) {
  for (auto& [key, v] : user) {
    if (key == name) {
      v = value;
      return;
    }
  }
  user.emplace_back(name, value);
}

// Not owned: the caller keeps the store alive for as long as it is set.
void SetSettingsStore(SettingsStore* store) { gStore = store; }
SettingsStore* CurrentSettingsStore() { return gStore; }

void SetDocumentsFolderProvider(std::function<std::string()> provider) {
  gDocuments = std::move(provider);
}

void SetProgramDirectories(std::vector<std::string> dirs) { gProgramDirs = std::move(dirs); }
const std::vector<std::string>& ProgramDirectories() { return gProgramDirs; }

// Returns the first existing candidate; empty when no program directory holds the name or none are
// set.
std::string FindShippedFile(const std::string& bareName) {
  for (const auto& dir : gProgramDirs) {
    const std::string candidate = PathToUtf8(PathFromUtf8(dir) / PathFromUtf8(bareName));
    if (FileExists(candidate)) return candidate;
  }
  return {};
}

std::string GetSpecialFolder(int folderNumber) {
  // Any number but 5 answers empty, without calling the provider.
  if (folderNumber != 5 || !gDocuments) return {};
  std::string dir = gDocuments();
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

void EnsureWorkingDirectories() {
  // For example, a documents folder of "/home/u/Documents" gives "/home/u/Documents/LumenCerto/".
  WorkDir = GetSpecialFolder(5) + Separator() + kWorkFolder + Separator();
  // A failure is only shown to the user; the steps below still run.
  if (!DirectoryExists(WorkDir) && !CreateOneLevel(WorkDir))
    ShowMessageBox(TranslateOr(LUMEN_KEY("O SISTEMA NÃO CONSEGUIU CRIAR O DIRETÓRIO"),
                               "O sistema não conseguiu criar o diretório"),
                   kBoxPlain);
  const std::string clocks = WorkDir + kClockFolder + Separator();
  // The Portuguese text lacks the last "a" of the one above. Users and support
  // notes tell the two failures apart by it: keep it as it stands. (The
  // settings load before any language, so the built-in text is what shows
  // at a first start.)
  if (!DirectoryExists(clocks) && !CreateOneLevel(clocks))
    ShowMessageBox(TranslateOr(LUMEN_KEY("O SISTEM NÃO CONSEGUIU CRIAR O DIRETÓRIO"),
                               "O sistem não conseguiu criar o diretório"),
                   kBoxPlain);

  // Shipped layouts are copied once; the user's edits in WorkDir are never replaced.
  std::vector<std::string> seen;
  // seen holds file names across all program directories, so a layout present in two folders is
  // copied from the first one only.
  for (const auto& dir : gProgramDirs) {
    std::error_code ec;
    // The error_code overload turns a missing or unreadable program directory into an empty loop
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(dir), ec)) {
      std::error_code fec;
      // Skips anything that is not a regular file with the ".lsf" extension. A failed type query
      // counts as not regular.
      if (!entry.is_regular_file(fec) || entry.path().extension() != ".lsf") continue;
      const std::string name = PathToUtf8(entry.path().filename());
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      const std::string target = WorkDir + name;
      // An existing target is left alone; skip_existing below repeats that guard at copy time.
      if (FileExists(target)) continue;
      std::error_code cec;
      std::filesystem::copy_file(entry.path(), PathFromUtf8(target),
                                 std::filesystem::copy_options::skip_existing, cec);
      // Each failed copy is reported with its file name, and the loop goes on to the next file.
      if (cec || !FileExists(target))
        ShowMessageBox(TranslateOr(LUMEN_KEY("NÃO FOI POSSÍVEL COPIAR O ARQUIVO"), "não foi possível copiar o arquivo") +
                           " " + name,
                       kBoxInformation);
    }
  }
}

// Paths are built from WorkDir, so call this after EnsureWorkingDirectories, as SyncSettings does.
ProgramSettings DefaultSettings() {
  ProgramSettings d;
  d.PortaParalela = kPortLpt1;
  d.ArquivoSaida = WorkDir + "Registros.txt";
  d.ArqPersonal = WorkDir + "LayOut LumenCerto.lsf";
  d.ArquivoIdioma = WorkDir + "ptBrasil.rez";
  d.ModoComunicacao = 0;
  d.Descriptografia = false;
  d.ArquivoT.clear();
  return d;
}

void SyncSettings(bool save) {
  // Runs even without a store, so WorkDir and the shipped layouts are always in place after a
  // sync.
  EnsureWorkingDirectories();
  SettingsStore* store = gStore;
  if (!store) return;

  // Machine-wide values win: they are copied in before every save.
  // ArquivoIdioma and ModoComunicacao stay per-user choices.
  if (store->OpenMachineKey()) {
    // Only these five names are read from the machine key. A machine value present here is put
    // into Settings before either branch below.
    for (const char* name : {"PortaParalela", "ArquivoSaida", "ArqPersonal", "Descriptografia", "ArquivoT"})
      if (auto value = store->ReadMachine(name)) Apply(Settings, name, *value);
  }

  // When the user key cannot be opened, nothing is loaded or saved, but the machine values applied
  // above stay in Settings.
  if (!store->OpenUserKey()) {
    store->CloseKeys();
    return;
  }
  if (save) {
    // A save writes all seven values, including the machine values just applied, into the user
    // key.
    for (const auto& [name, value] : AsStored(Settings)) store->WriteUser(name, value);
  } else {
    // Fills in only missing names, so on a first run the defaults are stored before they are read
    // back.
    for (const auto& [name, value] : AsStored(DefaultSettings()))
      if (!store->ReadUser(name)) store->WriteUser(name, value);
    // AsStored(Settings) serves only as the list of seven names. On load, a user entry read here
    // overrides the machine value applied above, until the next save applies the machine value
    // again.
    for (const auto& [name, unused] : AsStored(Settings)) {
      (void)unused;
      if (auto value = store->ReadUser(name)) Apply(Settings, name, *value);
    }
  }
  store->CloseKeys();
}

// Kinds 0 and 1 fall back to the current setting when the dialog is cancelled; kind 2 falls back
// to empty. Any other kind returns empty without showing a dialog.
std::string ChooseFile(int kind) {
  FileDialogRequest request;
  std::string onCancel;
  std::string extension;
  switch (kind) {
    case 0:
      request.filter = TranslateOr(LUMEN_KEY("ARQUIVO DE TEXTO"), "Arquivo de Texto") + "|*.txt";
      request.initialName = Settings.ArquivoSaida;
      request.overwritePrompt = true;
      onCancel = Settings.ArquivoSaida;
      extension = "txt";
      break;
    case 1:
      request.filter = TranslateOr(LUMEN_KEY("LAYOUT NORMAL"), "LayOut Normal") + "|*.lsf";
      request.initialName = Settings.ArqPersonal;
      request.overwritePrompt = true;
      request.mustExist = true;
      onCancel = Settings.ArqPersonal;
      extension = "lsf";
      break;
    case 2:
      request.filter = TranslateOr(LUMEN_KEY("ARQUIVO DE DESCRIPTOGRAFIA"), "Arquivo de Descriptografia") + "|*.dat";
      request.overwritePrompt = true;
      request.mustExist = true;
      break;
    default:
      return {};
  }
  const auto chosen = Messages().RunFileDialog(request);
  // The extension is added only when the file-name part has no dot. "/tmp/out" becomes
  // "/tmp/out.txt", while "/tmp/out.log" is kept as is.
  std::string result = chosen ? *chosen : onCancel;
  if (!extension.empty()) {
    const std::string name = FileNamePart(result);
    if (name.find('.') == std::string::npos) result += "." + extension;
  }
  // Only kinds 0 and 1 are stored; the kind 2 result is just returned.
  if (kind == 0) Settings.ArquivoSaida = result;
  if (kind == 1) Settings.ArqPersonal = result;
  return result;
}

}  // namespace lumen
