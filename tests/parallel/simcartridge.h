#pragma once
// A folder of chip images served by the simulated port-access library, loaded
// through the real loader from the build's bin folder.
#include <QByteArray>
#include <QtGlobal>
#include <string>
#include <vector>

#include "fakeport.h"
#include "parallel/device/iocompnames.h"
#include "parallel/device/portlibrary.h"
#include "testenv.h"

namespace lumen::test {

inline std::string SimulatedLibraryFile() { return std::string(LUMEN_PORT_LIBRARY_DIR) + "/" + kPortLibraryFileName; }

class SimCartridge {
 public:
  SimCartridge() { qputenv(kSimulatorDirVariable, QByteArray::fromStdString(folder.path())); }
  ~SimCartridge() { qunsetenv(kSimulatorDirVariable); }

  void SetChips(const std::vector<std::vector<std::uint8_t>>& chips) {
    for (std::size_t i = 0; i < chips.size(); ++i)
      WriteFile(Chip(static_cast<int>(i)), std::string(chips[i].begin(), chips[i].end()));
  }
  // "fail-read-1", "fail-write-0", "port"...
  void Switch(const std::string& name, const std::string& content = {}) { WriteFile(folder.file(name), content); }
  std::string Chip(int n) const { return folder.file("chip" + std::to_string(n) + ".bin"); }
  std::vector<std::uint8_t> ChipBytes(int n) const {
    const std::string bytes = ReadFile(Chip(n));
    return {bytes.begin(), bytes.end()};
  }

  TempDir folder;
};

}  // namespace lumen::test
