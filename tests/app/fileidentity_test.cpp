// File identity: different names of one file, and two files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "app/core/fileutil.h"
#include "testenv.h"

namespace lumen {
namespace {

struct Case {
  std::string a, b;
  bool same;
};

TEST(SameFile, NamesOfOneFileAndOfTwo) {
  test::TempDir dir;
  const std::string file = dir.file("f.txt"), other = dir.file("g.txt");
  test::WriteFile(file, "x");
  test::WriteFile(other, "x");
  std::filesystem::create_hard_link(PathFromUtf8(file), PathFromUtf8(dir.file("hard.txt")));
  std::vector<Case> cases = {
      {file, file, true},
      {file, dir.path() + "/./f.txt", true},
      {file, dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + "/f.txt", true},
      {file, dir.file("hard.txt"), true},
      {file, other, false},             // same content, another file
      {file, dir.file("none"), false},  // a file that does not exist is no file
      {"", "", false},
  };
#ifdef _WIN32
  // Windows names: any case, either separator.
  std::string upper = file, backslashed = file;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  cases.push_back({file, upper, true});
  cases.push_back({file, backslashed, true});
  cases.push_back({upper, other, false});
#else
  // Symbolic links need privileges on Windows.
  std::filesystem::create_symlink(file, dir.file("link.txt"));
  cases.push_back({file, dir.file("link.txt"), true});
#endif
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace lumen
