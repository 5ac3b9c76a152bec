// The run-time library loader: where a library is looked for, what a load
// failure is reported as, and binding exports.
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/library.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "testenv.h"

namespace lumen {
namespace {

// A library every system of its kind has, with the C function cos.
#ifdef _WIN32
constexpr const char* kSystemLibrary = "msvcrt.dll";
#else
constexpr const char* kSystemLibrary = "libm.so.6";
#endif

TEST(RuntimeLibrary, LookupGoesThroughTheProgramFoldersThenTheSystemSearch) {
  test::TempDir first, second;
  SetProgramDirectories({first.path(), second.path() + "/"});
  EXPECT_EQ(LibraryCandidates("lib_x.so"),
            (std::vector<std::string>{first.file("lib_x.so"), second.file("lib_x.so"), "lib_x.so"}));
  EXPECT_EQ(LocateLibrary("lib_x.so"), "");
  test::WriteFile(second.file("lib_x.so"), "x");
  EXPECT_EQ(LocateLibrary("lib_x.so"), second.file("lib_x.so"));
  test::WriteFile(first.file("lib_x.so"), "x");
  EXPECT_EQ(LocateLibrary("lib_x.so"), first.file("lib_x.so"));
  SetProgramDirectories({});
}

TEST(RuntimeLibrary, AFailedLoadSaysWhetherTheFileIsMissingOrUnusable) {
  test::TestEnvironment env("eng.rez");
  test::TempDir dir;
  // A library built for the other word size: an ELF header of class 32.
  std::string elf32 = std::string("\x7f" "ELF\x01\x01\x01", 7);
  elf32.resize(512, '\0');
  test::WriteFile(dir.file("lib32.so"), elf32);
  test::WriteFile(dir.file("garbage.so"), std::string(512, 'x'));
  struct Case {
    std::string file;
    LibraryFailure failure;
  } cases[] = {
      {dir.file("missing.so"), LibraryFailure::NotFound},
      {"lib_surely_not_installed_anywhere.so", LibraryFailure::NotFound},
#ifdef _WIN32
      // Windows says "not a valid application" (193) of every file it cannot map.
      {dir.file("garbage.so"), LibraryFailure::WrongArchitecture},
#else
      {dir.file("garbage.so"), LibraryFailure::Other},
#endif
      {dir.file("lib32.so"), LibraryFailure::WrongArchitecture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RuntimeLibrary library;
    EXPECT_FALSE(library.Load(c.file));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Failure(), c.failure);
    EXPECT_FALSE(library.FailureText().empty());
    EXPECT_EQ(library.Export("anything"), nullptr);
  }
  // The message keeps the file name whole and says what the failure means.
  const std::string text = DescribeLibraryFailure(dir.file("lib32.so"), LibraryFailure::WrongArchitecture, "why");
  EXPECT_NE(text.find(Translate("NAO FOI POSSIVEL CARREGAR A BIBLIOTECA") + "\r" + dir.file("lib32.so") + "\r"),
            std::string::npos);
  EXPECT_NE(text.find("32-bit build"), std::string::npos);
}

TEST(RuntimeLibrary, ASystemLibraryByItsBareNameBindsItsExports) {
  RuntimeLibrary library;
  ASSERT_TRUE(library.Load(kSystemLibrary)) << library.FailureText();
  EXPECT_NE(library.FileName().find_first_of("/\\"), std::string::npos);  // the file the search chose
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(library.Bind("cos", 8, cosine));
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_FALSE(library.Bind("no_such_export", 0, cosine));
  RuntimeLibrary moved = std::move(library);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_TRUE(moved.IsLoaded());
  moved.Unload();
  EXPECT_FALSE(moved.IsLoaded());
}

}  // namespace
}  // namespace lumen
