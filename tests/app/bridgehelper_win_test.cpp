// The 32-bit helper driven through its pipe, with the stand-in libraries of
// the 32-bit build (its bin and testlibs folders): every port-access call and
// every safe-removal result goes over the pipe and back. The 64-bit build
// finds the 32-bit build through LUMEN_WIN32_BUILD_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/core/bridgeclient.h"
#include "app/core/fileutil.h"
#include "testenv.h"
#include "win32process.h"

namespace lumen::bridge {
namespace {

namespace fs = std::filesystem;

// Returns the folder named by LUMEN_WIN32_BUILD_DIR when it is set and non-empty, else the folder
// fixed at compile time if the build defined one, else an empty string, which makes SetUp skip the
// test.
std::string Win32BuildDir() {
  const char* dir = std::getenv("LUMEN_WIN32_BUILD_DIR");
  if (dir && *dir) return dir;
#ifdef LUMEN_OWN_WIN32_BUILD_DIR
  return LUMEN_OWN_WIN32_BUILD_DIR;
#else
  return {};
#endif
}

// Under the Microsoft runtime, an empty value removes the variable, so TearDown and the "without
// its folder" case use "" to unset it.
void SetVariable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

// Builds a 32768-byte chip image whose byte i is (i*7 + seed) cut to 8 bits. For seed 3 and i =
// 100 that is 703 - 512 = 191. Different seeds make the two chips' contents tell apart.
std::vector<std::uint8_t> Pattern(int seed) {
  std::vector<std::uint8_t> chip(32768);
  for (std::size_t i = 0; i < chip.size(); ++i) chip[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return chip;
}

// Copies the bytes one for one into a string so that test::WriteFile can store a binary chip
// image.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class HelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = Win32BuildDir();
    if (build_.empty() || !FileExists(build_ + "/bin/lumencerto-bridge.exe"))
      GTEST_SKIP() << "no 32-bit helper: set LUMEN_WIN32_BUILD_DIR to a 32-bit Windows build";
    // Needs no overwrite flag, because the fixture and its TempDirs are built anew for each test.
    fs::copy_file(PathFromUtf8(build_ + "/bin/lumencerto-bridge.exe"), PathFromUtf8(Helper()));
    SetVariable("LUMEN_IOCOMP_SIM_DIR", chips.path());
    SetVariable("LUMEN_SAFEUSB_SIM_DIR", safe.path());
  }
  // Unsets both variables, so a later test in this process never sees folders that were deleted
  // with this fixture.
  void TearDown() override {
    SetVariable("LUMEN_IOCOMP_SIM_DIR", "");
    SetVariable("LUMEN_SAFEUSB_SIM_DIR", "");
  }

  // The helper's copy inside `folder`. Install puts libraries beside it in that same folder.
  std::string Helper() const { return folder.file("lumencerto-bridge.exe"); }
  // Puts a stand-in library of the 32-bit build into `dir` under `name`.
  void Install(const std::string& library, const std::string& dir, const std::string& name) {
    fs::copy_file(PathFromUtf8(build_ + "/testlibs/" + library), PathFromUtf8(dir + "/" + name),
                  fs::copy_options::overwrite_existing);
  }
  // Reads chip n's image back from the simulation folder, so a test can check what a write through
  // the helper left on disk.
  std::vector<std::uint8_t> Chip(int n) {
    const std::string bytes = test::ReadFile(chips.file("chip" + std::to_string(n) + ".bin"));
    return {bytes.begin(), bytes.end()};
  }

  // Declared before the TempDirs, so it is built first and destroyed last.
  test::TestEnvironment env{"eng.rez"};
  // `folder` holds the helper and its libraries, `chips` holds the chip images and control files,
  // and `safe` holds the removal result and the call log.
  test::TempDir folder, chips, safe;

 private:
  std::string build_;
};

TEST_F(HelperTest, EveryPortAccessCallRoundTrips) {
  Install("_IoComp.dll", folder.path(), "_IoComp.dll");
  test::WriteFile(chips.file("chip0.bin"), Text(Pattern(0)));
  test::WriteFile(chips.file("chip1.bin"), Text(Pattern(3)));
  test::PipeChannel channel(Helper());
  Client client(channel);
  const HelperInfo& info = client.Connect();
  ASSERT_TRUE(info.portLibraryLoaded) << info.portLibraryError;
  EXPECT_TRUE(SameFile(info.portLibraryFile, folder.file("_IoComp.dll"))) << info.portLibraryFile;

  // Two chip files exist, so port 888 reports 2. A "port" file containing 632 moves the chips: 888
  // then answers 0 and 632 answers 2.
  EXPECT_EQ(client.CountChip(888), 2);
  test::WriteFile(chips.file("port"), "632");
  EXPECT_EQ(client.CountChip(888), 0);
  EXPECT_EQ(client.CountChip(632), 2);
  // Removing the file puts the chips back on 888 for the rest of the test.
  fs::remove(PathFromUtf8(chips.file("port")));

  // Call by call: the receive buffer, then its bytes in address order.
  ASSERT_EQ(client.RecebeBuffer(888, 1, 100, 3), 0);
  // Only the low byte of PegaByte is compared. Chip 1 was written from seed 3, so the three bytes
  // are Pattern(3)[100], [101] and [102].
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.PegaByte() & 0xFF, Pattern(3)[100 + i]);
  // A chip's whole block in one request; past the chip's end the stand-in answers FF.
  std::vector<std::uint8_t> block;
  ASSERT_EQ(client.ReadBlock(888, 0, 0, 32769, block), 0);
  std::vector<std::uint8_t> expected = Pattern(0);
  expected.push_back(0xFF);
  EXPECT_EQ(block, expected);
  // Chip 2 has no file. The read must fail and leave the output vector empty rather than holding
  // the previous block.
  EXPECT_NE(client.ReadBlock(888, 2, 0, 16, block), 0);  // no chip 2
  EXPECT_TRUE(block.empty());
  // With the file "fail-read-1" present, reads from chip 1 are expected to fail.
  test::WriteFile(chips.file("fail-read-1"), "");
  EXPECT_NE(client.RecebeBuffer(888, 1, 0, 1), 0);

  // A write: the announced size, the bytes, then the chip write.
  client.SetQuantBytesEnvio(4);
  client.EnviaBytes({1, 2, 3, 0x104});
  // Writes the four announced bytes to chip 1 starting at address 10, at offsets 10 to 13.
  EXPECT_EQ(client.EnviaBuffer64(888, 1, 10), 0);
  std::vector<std::uint8_t> chip1 = Pattern(3);
  for (int i = 0; i < 4; ++i) chip1[10 + i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(Chip(1), chip1);
  test::WriteFile(chips.file("fail-write-0"), "");
  client.SetQuantBytesEnvio(1);
  client.EnviaBytes({9});
  EXPECT_NE(client.EnviaBuffer64(888, 0, 0), 0);
  EXPECT_EQ(Chip(0), Pattern(0));
  // Each case below starts a fresh helper after deleting the previous _IoComp.dll, so no library
  // from an earlier case is loaded.
  client.Disconnect();
}

TEST_F(HelperTest, WithoutAUsableLibraryThePortCallsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::uint32_t error;
  } cases[] = {
      {"no library", [] {}, ERROR_MOD_NOT_FOUND},
      {"not a library", [&] { test::WriteFile(folder.file("_IoComp.dll"), "not a program"); }, ERROR_BAD_EXE_FORMAT},
      {"stand-in without its folder",
       [&] {
         Install("_IoComp.dll", folder.path(), "_IoComp.dll");
         SetVariable("LUMEN_IOCOMP_SIM_DIR", "");
       },
       ERROR_MOD_NOT_FOUND},
      {"a library without the calls",
       [&] { Install("TarkoSafeUsb.dll", folder.path(), "_IoComp.dll"); },
       ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(PathFromUtf8(folder.file("_IoComp.dll")));
    c.arrange();
    test::PipeChannel channel(Helper());
    Client client(channel);
    const HelperInfo info = client.Connect();
    EXPECT_FALSE(info.portLibraryLoaded);
    EXPECT_EQ(info.portLibraryError, c.error);
    try {
      // The port call must throw a BridgeError whose message contains the numeric load error.
      client.CountChip(888);
      ADD_FAILURE() << "a count without a library";
    } catch (const BridgeError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.error)), std::string::npos) << e.what();
    }
    EXPECT_TRUE(client.Running());  // refused, still in step
    // The safe removal does not need the port library.
    EXPECT_EQ(client.RemoveCartridge().step, RemovalStep::LibraryNotFound);
    SetVariable("LUMEN_IOCOMP_SIM_DIR", chips.path());
  }
}

TEST_F(HelperTest, EverySafeRemovalResult) {
  // The 32-bit helper's system folder (a 64-bit program sees it under another name).
  wchar_t dir[MAX_PATH] = {};
  // A 64-bit test process asks for the WOW64 system folder, which is where the 32-bit helper
  // looks. A 32-bit process asks for its own system folder. Both calls return 0 on failure.
  const UINT n = sizeof(void*) == 8 ? GetSystemWow64DirectoryW(dir, MAX_PATH) : GetSystemDirectoryW(dir, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string system = PathToUtf8(fs::path(dir));

  struct Case {
    const char* name;
    std::function<void()> arrange;
    RemovalStep step;
    std::int32_t status;
    bool removed;
    // The number of "called" lines the library appends to safe/calls.
    int calls;
  } cases[] = {
      {"nowhere", [] {}, RemovalStep::LibraryNotFound, 0, false, 0},
      {"not a library", [&] { test::WriteFile(folder.file("TarkoSafeUsb.dll"), "MZ but no more"); },
       RemovalStep::NotLoadable, 0, false, 0},
      {"without the export", [&] { Install("_IoComp.dll", folder.path(), "TarkoSafeUsb.dll"); },
       RemovalStep::ExportMissing, 0, false, 0},
      {"removed", [&] { Install("TarkoSafeUsb.dll", folder.path(), "TarkoSafeUsb.dll"); }, RemovalStep::Called, 0,
       true, 1},
      {"kept",
       [&] {
         Install("TarkoSafeUsb.dll", folder.path(), "TarkoSafeUsb.dll");
         test::WriteFile(safe.file("result"), "kept");
       },
       RemovalStep::Called, 0, false, 1},
      {"failed",
       [&] {
         Install("TarkoSafeUsb.dll", folder.path(), "TarkoSafeUsb.dll");
         test::WriteFile(safe.file("result"), "fail 0x80070005");
       },
       RemovalStep::Called, static_cast<std::int32_t>(0x80070005u), false, 1},
      {"in the system folder only", [&] { Install("TarkoSafeUsb.dll", system, "TarkoSafeUsb.dll"); },
       RemovalStep::Called, 0, true, 1},
  };
  // Writing into the system folder is for a throw-away system (a fresh Wine prefix).
  const char* scratch = std::getenv("LUMEN_SCRATCH_SYSTEM");
  // Only the exact value "1" allows writing into the system folder.
  const bool mayWriteSystem = scratch && std::string(scratch) == "1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips the one case that writes into the system folder unless that is allowed.
    if (std::string(c.name) == "in the system folder only" && !mayWriteSystem) continue;
    // Removes the library, the result file and the call log left by the previous case before
    // arranging this one.
    fs::remove(PathFromUtf8(folder.file("TarkoSafeUsb.dll")));
    fs::remove(PathFromUtf8(safe.file("result")));
    fs::remove(PathFromUtf8(safe.file("calls")));
    c.arrange();
    RemovalResult result;
    {
      // The channel and client go out of scope before the system-folder library is removed and the
      // call log is read.
      test::PipeChannel channel(Helper());
      Client client(channel);
      result = client.RemoveCartridge();
    }
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing. The library is removed after
    // every case, so a copy in the system folder never outlives its case.
    fs::remove(PathFromUtf8(system + "/TarkoSafeUsb.dll"), ec);
    EXPECT_EQ(result.step, c.step);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.removed, c.removed);
    if (c.step == RemovalStep::NotLoadable) {
      // Only a library that fails to load must also report the system error code.
      EXPECT_NE(result.systemError, 0u);
    }
    const std::string calls = test::ReadFile(safe.file("calls"));
    // Each call adds "called\n", which is 7 characters, so a 14-byte log means 2 calls.
    EXPECT_EQ(static_cast<int>(calls.size() / 7), c.calls) << calls;  // "called\n" per call
  }
}

TEST_F(HelperTest, AMissingOrCrashingHelperIsAnError) {
  {
    // Starting an executable that does not exist must make Connect throw, not return info.
    test::PipeChannel channel(folder.file("no-such-helper.exe"));
    Client client(channel);
    EXPECT_THROW(client.Connect(), BridgeError);
  }
  Install("_IoComp.dll", folder.path(), "_IoComp.dll");
  test::WriteFile(chips.file("chip0.bin"), Text(Pattern(0)));
  // With "crash-0" present, the helper ends when it touches chip 0. Counting still works first and
  // finds only chip 0.
  test::WriteFile(chips.file("crash-0"), "");
  test::PipeChannel channel(Helper());
  Client client(channel);
  EXPECT_EQ(client.CountChip(888), 1);
  std::vector<std::uint8_t> block;
  try {
    client.ReadBlock(888, 0, 0, 32769, block);
    ADD_FAILURE() << "a read through a helper that ended";
  } catch (const BridgeError& e) {
    EXPECT_NE(std::string(e.what()).find("stopped answering"), std::string::npos) << e.what();
  }
  // A helper that stopped answering leaves the client marked not running.
  EXPECT_FALSE(client.Running());
  // The next call starts a new helper.
  fs::remove(PathFromUtf8(chips.file("crash-0")));
  EXPECT_EQ(client.ReadBlock(888, 0, 0, 4, block), 0);
  const std::vector<std::uint8_t> chip = Pattern(0);
  EXPECT_EQ(block, std::vector<std::uint8_t>(chip.begin(), chip.begin() + 4));
}

}  // namespace
}  // namespace lumen::bridge
