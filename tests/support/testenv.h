#pragma once
// A throw-away documents folder and program folder for one test, with the
// program-wide settings reset and pointed at them.
#include <string>

#include "app/core/settings.h"
#include "app/core/translation.h"

namespace lumen::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Asks TestEnvironment for the folders and the store only: the settings are
// not loaded and no language is active, for tests of a first run and of the
// loading itself.
struct FoldersOnly {};

// Resets Settings, points the documents folder at a temporary folder, the
// program folder at another one, installs a memory settings store and loads
// the settings (creating WorkDir). Optionally activates a shipped language.
class TestEnvironment {
 public:
  explicit TestEnvironment(const std::string& language = "ptBrasil.rez");
  explicit TestEnvironment(FoldersOnly);
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  TempDir documents;
  TempDir program;
  MemorySettingsStore store;
  TranslationComponent translator;
};

// Writes bytes to a file (binary).
void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);

// Copies the shipped default layout ("LayOut LumenCerto.lsf") to `target`,
// replacing what is there.
void CopyShippedLayout(const std::string& target);
// The lines of a file that end in CR LF; 0 when the file does not exist.
int CrLfLines(const std::string& name);

// Time-outs in tests are scaled by LUMEN_TEST_TIME_SCALE (default 1).
double TestTimeScale();

}  // namespace lumen::test
