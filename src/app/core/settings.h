#pragma once
// The seven program-wide settings, the working directory, and the file
// choices through which the user names the output, layout and decryption files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumen {

inline constexpr std::uint16_t kPortLpt1 = 888;  // 0x378
inline constexpr std::uint16_t kPortLpt2 = 632;  // 0x278

struct ProgramSettings {
  std::uint16_t PortaParalela = kPortLpt1;
  std::string ArquivoSaida;
  std::string ArqPersonal;
  std::string ArquivoIdioma;
  std::int32_t ModoComunicacao = 0;
  bool Descriptografia = false;
  std::string ArquivoT;
  bool operator==(const ProgramSettings&) const = default;
};

// One copy for the whole program.
extern ProgramSettings Settings;
// The documents folder + "LumenCerto" + separator; recomputed at every load and save.
extern std::string WorkDir;

// A value as the settings store keeps it: a 32-bit integer or a string.
using StoredValue = std::variant<std::int64_t, std::string>;

// The platform's key-value store: a per-user key (read and written) and a
// machine-wide key (only read).
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Opens the machine-wide key read-only; false when it does not exist.
  virtual bool OpenMachineKey() = 0;
  virtual std::optional<StoredValue> ReadMachine(const std::string& name) = 0;
  // Opens the per-user key, creating it when missing; false when it cannot.
  virtual bool OpenUserKey() = 0;
  virtual std::optional<StoredValue> ReadUser(const std::string& name) = 0;
  virtual void WriteUser(const std::string& name, const StoredValue& value) = 0;
  virtual void CloseKeys() {}
};

// A store in memory, for tests and for runs that must not touch the user's settings.
class MemorySettingsStore : public SettingsStore {
 public:
  bool machineKeyExists = false;
  bool userKeyOpens = true;
  std::vector<std::pair<std::string, StoredValue>> machine;
  std::vector<std::pair<std::string, StoredValue>> user;  // in writing order

  bool OpenMachineKey() override { return machineKeyExists; }
  std::optional<StoredValue> ReadMachine(const std::string& name) override;
  bool OpenUserKey() override { return userKeyOpens; }
  std::optional<StoredValue> ReadUser(const std::string& name) override;
  void WriteUser(const std::string& name, const StoredValue& value) override;
};

void SetSettingsStore(SettingsStore* store);  // not owned
SettingsStore* CurrentSettingsStore();

// Where the documents folder and the shipped files are. The apps set these at
// start; tests point them at temporary folders.
void SetDocumentsFolderProvider(std::function<std::string()> provider);
void SetProgramDirectories(std::vector<std::string> dirs);
const std::vector<std::string>& ProgramDirectories();
// Full name of a shipped file in the first program directory that holds it; empty when none.
std::string FindShippedFile(const std::string& bareName);

// The path of a shell special folder without a trailing separator; only 5,
// the documents folder, is known.
std::string GetSpecialFolder(int folderNumber);

// Computes WorkDir, creates it and its "Banco" folder, and copies the shipped
// "*.lsf" files in without overwriting.
void EnsureWorkingDirectories();

// Loads (save false) or saves (save true) all seven settings. Throws
// LumenError / RangeError for a stored value of the wrong type or range.
void SyncSettings(bool save);

// Defaults as written on first run.
ProgramSettings DefaultSettings();

// File choice: 0 output file, 1 layout file, 2 decryption file.
std::string ChooseFile(int kind);

}  // namespace lumen
