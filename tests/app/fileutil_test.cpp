// The checked file reader every reader of user files goes through: what is not
// a regular file, or is larger than its kind allows, is refused before a byte
// is read, and a file growing while it is read is not followed for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/fileutil.h"
#include "testenv.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lumen {
namespace {

#ifndef _WIN32
TEST(RegularFileReader, RefusesWhatIsNotARegularFileOfItsSize) {
  test::TempDir dir;
  const std::uint64_t limit = 16;
  test::WriteFile(dir.file("exact"), std::string(limit, 'x'));
  test::WriteFile(dir.file("empty"), "");
  test::WriteFile(dir.file("large"), std::string(limit + 1, 'x'));
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);  // no writer: opening it would wait for ever
  std::filesystem::create_symlink("/dev/zero", dir.file("zero-link"));
  std::filesystem::create_symlink(dir.file("exact"), dir.file("file-link"));

  const struct {
    std::string name;
    FileProblem problem;
    std::size_t bytes;
  } cases[] = {
      {dir.file("exact"), FileProblem::None, limit},
      {dir.file("empty"), FileProblem::None, 0},
      {dir.file("file-link"), FileProblem::None, limit},
      {dir.file("missing"), FileProblem::Missing, 0},
      {dir.file("folder"), FileProblem::Folder, 0},
      {dir.file("fifo"), FileProblem::NotRegular, 0},
      {"/dev/zero", FileProblem::NotRegular, 0},
      {dir.file("zero-link"), FileProblem::NotRegular, 0},
      {dir.file("large"), FileProblem::TooLarge, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckRegularFile(c.name, limit), c.problem) << c.name;
    try {
      EXPECT_EQ(ReadRegularFile(c.name, limit).size(), c.bytes) << c.name;
      EXPECT_EQ(c.problem, FileProblem::None) << c.name << " was read";
    } catch (const FileRefused& e) {
      EXPECT_EQ(e.problem(), c.problem) << c.name;
      EXPECT_EQ(e.fileName(), c.name);
      EXPECT_EQ(e.what(), FileProblemText(c.problem, c.name, limit));
    }
  }
}

TEST(RegularFileReader, FileGrowingWhileReadIsCutOneBytePastItsLimit) {
  test::TempDir dir;
  const std::string name = dir.file("growing");
  test::WriteFile(name, "12345678");
  RegularFileReader reader(name, 64);
  EXPECT_EQ(reader.size(), 8u);
  {
    std::ofstream grow(name, std::ios::binary | std::ios::app);
    grow << std::string(1000, 'g');
  }
  std::size_t total = 0;
  char buffer[4096];
  try {
    while (const std::size_t got = reader.Read(buffer, sizeof buffer)) total += got;
    ADD_FAILURE() << "a file grown past its limit was read to its end";
  } catch (const FileRefused& e) {
    EXPECT_EQ(e.problem(), FileProblem::TooLarge);
  }
  EXPECT_EQ(total, 0u);  // refused on the first read, which asked for no more than 65 bytes
}
#endif

TEST(FileProblemText, NamesTheFileAndTheLimit) {
  test::TestEnvironment env("eng.rez");
  // A name holding "%s" itself must not swallow the limit.
  const std::string name = "/x/100%sure.lsf";
  const struct {
    FileProblem problem;
    std::uint64_t limit;
    std::string text;
  } cases[] = {
      {FileProblem::Missing, 1, "File does not exist: " + name},
      {FileProblem::Folder, 1, name + " is a folder, not a file."},
      {FileProblem::NotRegular, 1, name + " is not an ordinary file (it is a device or a pipe) and was not read."},
      {FileProblem::TooLarge, 1 << 20, name + " is larger than 1 MB, too large for a file of this kind; it was not read."},
      {FileProblem::TooLarge, std::uint64_t{8} << 30, name + " is larger than 8 GB, too large for a file of this kind; it was not read."},
      {FileProblem::TooLarge, 1000, name + " is larger than 1000 bytes, too large for a file of this kind; it was not read."},
      {FileProblem::Unreadable, 1, "The file " + name + " could not be read."},
  };
  for (const auto& c : cases) EXPECT_EQ(FileProblemText(c.problem, name, c.limit), c.text);
  EXPECT_EQ(SameFileText(name), "The output file " + name +
                                    " is also one of the files this operation reads. Choose another output file; "
                                    "nothing was written.");
}

}  // namespace
}  // namespace lumen
