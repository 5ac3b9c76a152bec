/*
 * Builds the per-test scaffolding declared in the header. TempDir makes a uniquely named folder
 * under the system temporary folder and removes it with its contents on destruction.
 * TestEnvironment points the program-wide settings, documents-folder provider, program directories
 * and settings store at its own folders and memory store, and its destructor resets each of them.
 * The language constructor first runs the FoldersOnly one, then syncs the settings and, for a
 * non-empty name, activates the translator. The file helpers read and write bytes unchanged, count
 * CR LF pairs and give a timeout scale.
 */
#include "testenv.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>

#include "app/core/fileutil.h"

namespace lumen::test {
namespace {
std::atomic<int> gCounter{0};
}

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    // The salt is drawn once per process because it is static, so folder names from separate test
    // processes differ. gCounter keeps folders apart within one process, and the loop tries again
    // whenever create_directory returns false because the name already exists.
    static const unsigned salt = std::random_device{}();
    auto candidate = base / ("lumen-test-" + std::to_string(salt) + "-" + std::to_string(gCounter++));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

// translator is declared after documents, so documents.path() already holds the created folder
// when this initialiser runs.
TestEnvironment::TestEnvironment(FoldersOnly)
    : translator({documents.path() + "/LumenCerto", LUMEN_DATA_DIR}) {
  Settings = ProgramSettings{};
  WorkDir.clear();
  const std::string docs = documents.path();
  SetDocumentsFolderProvider([docs] { return docs; });
  SetProgramDirectories({program.path()});
  SetSettingsStore(&store);
}

TestEnvironment::TestEnvironment(const std::string& language) : TestEnvironment(FoldersOnly{}) {
  SyncSettings(false);
  // An empty name leaves the translation component unset, as the FoldersOnly constructor does.
  if (!language.empty()) {
    translator.LanguageActive(language);
    SetTranslationComponent(&translator);
  }
}

TestEnvironment::~TestEnvironment() {
  SetTranslationComponent(nullptr);
  SetSettingsStore(nullptr);
  SetProgramDirectories({});
  SetDocumentsFolderProvider(nullptr);
  Settings = ProgramSettings{};
  WorkDir.clear();
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(PathFromUtf8(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(PathFromUtf8(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void CopyShippedLayout(const std::string& target) {
  std::filesystem::copy_file(PathFromUtf8(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf"), PathFromUtf8(target),
                             std::filesystem::copy_options::overwrite_existing);
}

int CrLfLines(const std::string& name) {
  const std::string text = ReadFile(name);
  int n = 0;
  // Searching again from at + 2 counts each pair once, so "\r\n\r\n" gives 2. A missing file reads
  // as empty and gives 0.
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

double TestTimeScale() {
  const char* v = std::getenv("LUMEN_TEST_TIME_SCALE");
  if (!v) return 1.0;
  // atof gives 0 for text that is not a number, and zero or a negative value falls back to 1.0.
  // For example "abc" gives 1.0 and "2.5" gives 2.5.
  const double d = std::atof(v);
  return d > 0 ? d : 1.0;
}

}  // namespace lumen::test
