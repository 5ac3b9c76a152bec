// Safe removal through the program's loader with libraries built by the tests:
// where the library is looked for, what each answer means, libraries that
// cannot be used, and the 32-bit helper's answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/translation.h"
#include "testenv.h"
#include "usb/device/removal.h"

namespace lumen::usb {
namespace {

// Remembers which file it was asked to load.
class RecordingHost : public LoadedLibraryHost {
 public:
  using LoadedLibraryHost::LoadedLibraryHost;
  LoadedRemovalLibrary Load(const std::string& path) override {
    loaded.push_back(path);
    return LoadedLibraryHost::Load(path);
  }
  std::vector<std::string> loaded;
};

class RemovalLibraryTest : public ::testing::Test {
 protected:
  RemovalLibraryTest() { ::setenv("LUMEN_SAFEUSB_SIM_DIR", answers.path().c_str(), 1); }
  ~RemovalLibraryTest() override { ::unsetenv("LUMEN_SAFEUSB_SIM_DIR"); }

  // Puts a library file (the stand-in unless another is named) into a folder.
  static std::string Put(const test::TempDir& dir, const std::string& from = LUMEN_SAFEUSB_LIBRARY) {
    const std::string to = dir.file(kRemovalLibraryName);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }
  void Answer(const std::string& text) const { test::WriteFile(answers.file("result"), text + "\n"); }
  int Calls() const {
    const std::string calls = test::ReadFile(answers.file("calls"));
    return static_cast<int>(std::count(calls.begin(), calls.end(), '\n'));
  }

  test::TestEnvironment env{"eng.rez"};
  test::TempDir program, system, answers;
};

TEST_F(RemovalLibraryTest, ProgramFolderFirstThenSystemFolder) {
  EXPECT_EQ(LoadedLibraryHost().ProgramFolder(), env.program.path());

  const std::string inSystem = Put(system);
  RecordingHost systemOnly(program.path(), system.path());
  EXPECT_TRUE(SafeRemoveCartridge(21, systemOnly).Removed());
  EXPECT_EQ(systemOnly.loaded, std::vector<std::string>{inSystem});

  const std::string inProgram = Put(program);
  RecordingHost both(program.path(), system.path());
  EXPECT_TRUE(SafeRemoveCartridge(21, both).Removed());
  EXPECT_EQ(both.loaded, std::vector<std::string>{inProgram});
  EXPECT_EQ(Calls(), 2);

  test::TempDir emptyProgram, emptySystem;
  RecordingHost neither(emptyProgram.path(), emptySystem.path());
  EXPECT_EQ(SafeRemoveCartridge(21, neither).reason, NotRemovedReason::LibraryMissing);
  EXPECT_TRUE(neither.loaded.empty());
  EXPECT_EQ(Calls(), 2);
}

TEST_F(RemovalLibraryTest, WhatEachAnswerMeans) {
  Put(program);
  struct Case {
    const char* answer;
    RemovalResult result;
    NotRemovedReason reason;
    std::int32_t status;
  };
  const Case cases[] = {
      {"removed", RemovalResult::Removed, NotRemovedReason::None, 0},
      {"kept", RemovalResult::NotRemoved, NotRemovedReason::NotReleased, 0},
      {"fail 0x80070005", RemovalResult::Error, NotRemovedReason::None, static_cast<std::int32_t>(0x80070005u)},
  };
  int calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(c.answer);
    LoadedLibraryHost host(program.path(), system.path());
    const RemovalOutcome o = SafeRemoveCartridge(24, host);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.reason, c.reason);
    EXPECT_EQ(o.status, c.status);
    if (c.result == RemovalResult::Error) {
      EXPECT_EQ(o.detail, RemovalStatusText(c.status));
    }
    EXPECT_EQ(Calls(), ++calls);
  }
}

// A library that is there but cannot be used is never a removal: without
// its export, damaged, or of the other processor width (then the helper of
// that width is asked, and its answer is the outcome).
TEST_F(RemovalLibraryTest, LibrariesThatCannotBeUsed) {
  Put(program, LUMEN_NOEXPORT_LIBRARY);
  LoadedLibraryHost noExport(program.path(), system.path());
  int helperCalls = 0;
  noExport.helper = [&] {
    ++helperCalls;
    return RemovalOutcome{};
  };
  EXPECT_EQ(SafeRemoveCartridge(21, noExport).reason, NotRemovedReason::ExportMissing);

  test::WriteFile(program.file(kRemovalLibraryName), std::string(512, 'x'));
  LoadedLibraryHost damaged(program.path(), system.path());
  damaged.helper = noExport.helper;
  const RemovalOutcome broken = SafeRemoveCartridge(21, damaged);
  EXPECT_EQ(broken.reason, NotRemovedReason::LibraryNotLoadable);
  EXPECT_NE(broken.detail.find(program.file(kRemovalLibraryName)), std::string::npos) << broken.detail;
  EXPECT_EQ(helperCalls, 0);

  // An ELF header of class 32: a library for the other word size.
  std::string elf32 = std::string("\x7f" "ELF\x01\x01\x01", 7);
  elf32.resize(512, '\0');
  test::WriteFile(program.file(kRemovalLibraryName), elf32);
  LoadedLibraryHost otherWidth(program.path(), system.path());
  otherWidth.helper = [&] {
    ++helperCalls;
    RemovalOutcome removed;
    removed.result = RemovalResult::Removed;
    return removed;
  };
  EXPECT_TRUE(SafeRemoveCartridge(21, otherWidth).Removed());
  EXPECT_EQ(helperCalls, 1);
  otherWidth.helper = nullptr;
  EXPECT_EQ(SafeRemoveCartridge(21, otherWidth).reason, NotRemovedReason::LibraryNotLoadable);
  EXPECT_EQ(Calls(), 0);
}

TEST(UsbRemovalHelper, AnswersOfThe32BitHelper) {
  using bridge::RemovalStep;
  struct Case {
    const char* name;
    bridge::RemovalResult answer;
    RemovalResult result;
    NotRemovedReason reason;
  };
  const Case cases[] = {
      {"removed", {RemovalStep::Called, 0, true, 0}, RemovalResult::Removed, NotRemovedReason::None},
      {"kept", {RemovalStep::Called, 0, false, 0}, RemovalResult::NotRemoved, NotRemovedReason::NotReleased},
      {"failing status", {RemovalStep::Called, -5, true, 0}, RemovalResult::Error, NotRemovedReason::None},
      {"not found", {RemovalStep::LibraryNotFound, 0, false, 0}, RemovalResult::NotRemoved,
       NotRemovedReason::LibraryMissing},
      {"not loadable", {RemovalStep::NotLoadable, 0, false, 126}, RemovalResult::NotRemoved,
       NotRemovedReason::LibraryNotLoadable},
      {"no export", {RemovalStep::ExportMissing, 0, false, 0}, RemovalResult::NotRemoved,
       NotRemovedReason::ExportMissing},
  };
  for (const Case& c : cases) {
    const RemovalOutcome o = OutcomeThroughHelper(c.answer);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.reason, c.reason) << c.name;
  }
}

// Away from Windows the program's own layer does the removal for the port the
// finder gives; the version rules come first and then no port is looked for.
TEST(UsbRemovalHere, PortAskedOnlyWhenTheRemovalGoesAhead) {
  test::TestEnvironment env("eng.rez");
  int asked = 0;
  const auto port = [&asked] {
    ++asked;
    return std::string();
  };
  EXPECT_EQ(RemoveCartridgeSafely(20, port).reason, NotRemovedReason::UseSystemRemoval);
  EXPECT_EQ(asked, 0);
  const RemovalOutcome none = RemoveCartridgeSafely(21, port);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(none.Removed());
  EXPECT_EQ(none.detail, Translate("NENHUM CARTUCHO USB CONECTADO."));
}

}  // namespace
}  // namespace lumen::usb
