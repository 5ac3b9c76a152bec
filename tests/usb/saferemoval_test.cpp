// Safe removal over a faked system: version rules, where the library is
// looked for, and an outcome that never claims a removal that did not happen.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/core/translation.h"
#include "testenv.h"
#include "usb/core/saferemoval.h"

namespace lumen::usb {
namespace {

// FakeLibrary answers the removal call with fixed values. It writes byte into the out parameter,
// returns status, and counts each call through calls when that pointer is set. StatusText returns
// a recognizable text, so a test can see which status reached the outcome's detail.
struct FakeLibrary : RemovalLibrary {
  std::int32_t status = 0;
  std::uint8_t byte = 1;
  int* calls = nullptr;
  // The byte and the status are judged separately by the removal code. A non-negative status with
  // a nonzero byte is a removal, byte 0 means the device was not released, and a negative status
  // is an error.
  std::int32_t RemoverCartuchoTarko(std::uint8_t* removed) override {
    if (calls) ++*calls;
    *removed = byte;
    return status;
  }
  std::string StatusText(std::int32_t s) const override { return "system text " + std::to_string(s); }
};

// FakeHost plays the system. Folders are plain strings, and FileExists is true only for paths put
// in files. Load records every path it gets. It returns either a FakeLibrary wired to the host's
// status, byte and call counter, or a failure with a detail text and the otherArchitecture flag.
// RemoveThroughHelper counts its calls and returns helper.
class FakeHost : public RemovalLibraryHost {
 public:
  std::string program = "C:\\Program Files\\LumenCerto";
  std::string system = "C:\\Windows\\system32";
  std::set<std::string> files;
  LoadedRemovalLibrary::State loadState = LoadedRemovalLibrary::State::Loaded;
  std::int32_t status = 0;
  std::uint8_t byte = 1;
  std::vector<std::string> loaded;
  int calls = 0;
  // This flag is copied only into failed loads. It marks the file as built for the other processor
  // width, the one failure that goes to the helper.
  bool otherArchitecture = false;
  std::optional<RemovalOutcome> helper;  // what the helper of the other width answers; nullopt: no helper
  int helperCalls = 0;

  std::string ProgramFolder() const override { return program; }
  std::string SystemFolder() const override { return system; }
  bool FileExists(const std::string& path) const override { return files.count(path) > 0; }
  LoadedRemovalLibrary Load(const std::string& path) override {
    loaded.push_back(path);
    LoadedRemovalLibrary result;
    result.state = loadState;
    if (loadState == LoadedRemovalLibrary::State::Loaded) {
      auto library = std::make_unique<FakeLibrary>();
      library->status = status;
      library->byte = byte;
      // The counter lives in the host, so the count is still readable whatever becomes of the
      // library object after the removal code is done with it.
      library->calls = &calls;
      result.library = std::move(library);
    } else {
      result.detail = "load failed here";
      result.otherArchitecture = otherArchitecture;
    }
    return result;
  }
  std::optional<RemovalOutcome> RemoveThroughHelper() override {
    ++helperCalls;
    return helper;
  }
  // These join with a backslash to match the folders above, and only these exact strings make
  // FileExists true.
  std::string InProgram() const { return program + "\\" + kRemovalLibraryName; }
  std::string InSystem() const { return system + "\\" + kRemovalLibraryName; }
};

// Codes below 8 are older systems, and 18, 20 and 22 use the system's own removal. Both answers
// come without any library being called. Codes 8, 17, 21 and 25 go ahead. Each case also checks
// the overload that takes a library object directly.
TEST(UsbSafeRemoval, VersionRulesComeBeforeAnyLookup) {
  struct Case {
    std::uint16_t code;
    RemovalResult result;
    NotRemovedReason reason;
  };
  const Case cases[] = {
      {0, RemovalResult::NotRemoved, NotRemovedReason::OlderSystem},
      {5, RemovalResult::NotRemoved, NotRemovedReason::OlderSystem},
      {7, RemovalResult::NotRemoved, NotRemovedReason::OlderSystem},
      {18, RemovalResult::NotRemoved, NotRemovedReason::UseSystemRemoval},
      {20, RemovalResult::NotRemoved, NotRemovedReason::UseSystemRemoval},
      {22, RemovalResult::NotRemoved, NotRemovedReason::UseSystemRemoval},
      {8, RemovalResult::Removed, NotRemovedReason::None},
      {17, RemovalResult::Removed, NotRemovedReason::None},
      {21, RemovalResult::Removed, NotRemovedReason::None},
      {25, RemovalResult::Removed, NotRemovedReason::None},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.files = {host.InProgram()};
    const RemovalOutcome o = SafeRemoveCartridge(c.code, host);
    EXPECT_EQ(o.result, c.result) << "code " << c.code;
    EXPECT_EQ(o.reason, c.reason) << "code " << c.code;
    // One library call for a removal and none for a version refusal, so a refused version never
    // reaches the library.
    EXPECT_EQ(host.calls, c.result == RemovalResult::Removed ? 1 : 0) << "code " << c.code;

    // Handed over directly, the library skips the folder lookup. The version rules still decide
    // whether it is called.
    FakeLibrary builtIn;
    int calls = 0;
    builtIn.calls = &calls;
    EXPECT_EQ(SafeRemoveCartridge(c.code, builtIn).result, c.result) << "built-in, code " << c.code;
    EXPECT_EQ(calls, c.result == RemovalResult::Removed ? 1 : 0) << "built-in, code " << c.code;
  }
}

// Only the first existing path is loaded: the program folder's copy wins even when the system
// folder has one too.
TEST(UsbSafeRemoval, ProgramFolderFirstThenSystemFolderByFullPath) {
  FakeHost both;
  both.files = {both.InProgram(), both.InSystem()};
  EXPECT_TRUE(SafeRemoveCartridge(21, both).Removed());
  EXPECT_EQ(both.loaded, std::vector<std::string>{both.InProgram()});

  FakeHost systemOnly;
  systemOnly.files = {systemOnly.InSystem()};
  EXPECT_TRUE(SafeRemoveCartridge(21, systemOnly).Removed());
  EXPECT_EQ(systemOnly.loaded, std::vector<std::string>{systemOnly.InSystem()});

  // The file path comes out the same whether the program folder ends in a separator or not; the
  // separator is not doubled.
  FakeHost trailing;
  trailing.program = "/opt/lumen/";
  trailing.files = {"/opt/lumen/TarkoSafeUsb.dll"};
  EXPECT_EQ(FindRemovalLibrary(trailing), "/opt/lumen/TarkoSafeUsb.dll");
  trailing.program = "/opt/lumen";
  EXPECT_EQ(FindRemovalLibrary(trailing), "/opt/lumen/TarkoSafeUsb.dll");

  // With no files at all, Load is never tried and the reason is LibraryMissing.
  FakeHost neither;
  const RemovalOutcome o = SafeRemoveCartridge(21, neither);
  EXPECT_EQ(o.reason, NotRemovedReason::LibraryMissing);
  EXPECT_TRUE(neither.loaded.empty());
}

TEST(UsbSafeRemoval, LibraryAnswersAndFailures) {
  using State = LoadedRemovalLibrary::State;
  struct Case {
    const char* name;
    State load;
    std::int32_t status;
    std::uint8_t byte;
    RemovalResult result;
    NotRemovedReason reason;
    const char* detail;
  };
  const Case cases[] = {
      {"removed", State::Loaded, 0, 1, RemovalResult::Removed, NotRemovedReason::None, ""},
      {"S_FALSE with the byte set", State::Loaded, 1, 0xFF, RemovalResult::Removed, NotRemovedReason::None, ""},
      {"byte 0, status fine", State::Loaded, 0, 0, RemovalResult::NotRemoved, NotRemovedReason::NotReleased, ""},
      {"negative status", State::Loaded, static_cast<std::int32_t>(0x80070005u), 1, RemovalResult::Error,
       NotRemovedReason::None, "system text -2147024891"},
      {"does not load", State::NotLoadable, 0, 1, RemovalResult::NotRemoved, NotRemovedReason::LibraryNotLoadable,
       "load failed here"},
      {"export missing", State::ExportMissing, 0, 1, RemovalResult::NotRemoved, NotRemovedReason::ExportMissing,
       "load failed here"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.files = {host.InProgram()};
    host.loadState = c.load;
    host.status = c.status;
    host.byte = c.byte;
    const RemovalOutcome o = SafeRemoveCartridge(24, host);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.reason, c.reason) << c.name;
    EXPECT_EQ(o.detail, c.detail) << c.name;
    // The library is called exactly once when it loaded, and never when loading failed.
    EXPECT_EQ(host.calls, c.load == State::Loaded ? 1 : 0) << c.name;
  }
}

// A library of the other processor width goes to the helper, whose answer is
// the outcome; without a helper it stays "not loadable". Other load failures
// never reach the helper.
TEST(UsbSafeRemoval, OtherWidthLibraryThroughTheHelper) {
  // Only result is set, so the helper's outcome is a bare removal.
  RemovalOutcome helped;
  helped.result = RemovalResult::Removed;
  struct Case {
    const char* name;
    bool otherArchitecture;
    std::optional<RemovalOutcome> helper;
    RemovalResult result;
    NotRemovedReason reason;
    int helperCalls;
  };
  const Case cases[] = {
      {"helper removes", true, helped, RemovalResult::Removed, NotRemovedReason::None, 1},
      {"no helper", true, std::nullopt, RemovalResult::NotRemoved, NotRemovedReason::LibraryNotLoadable, 1},
      {"damaged file", false, helped, RemovalResult::NotRemoved, NotRemovedReason::LibraryNotLoadable, 0},
  };
  // Every case loads as NotLoadable, so otherArchitecture alone decides whether the helper is
  // asked. "No helper" still shows one helper call, because RemoveThroughHelper runs and returns
  // nullopt.
  for (const auto& c : cases) {
    FakeHost host;
    host.files = {host.InSystem()};
    host.loadState = LoadedRemovalLibrary::State::NotLoadable;
    host.otherArchitecture = c.otherArchitecture;
    host.helper = c.helper;
    const RemovalOutcome o = SafeRemoveCartridge(21, host);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.reason, c.reason) << c.name;
    EXPECT_EQ(host.helperCalls, c.helperCalls) << c.name;
  }
  // The version rules hold for the helper too.
  FakeHost wow;
  wow.files = {wow.InSystem()};
  wow.loadState = LoadedRemovalLibrary::State::NotLoadable;
  wow.otherArchitecture = true;
  wow.helper = helped;
  // Code 20 is answered with UseSystemRemoval before any lookup, so the other-width file never
  // reaches the helper.
  EXPECT_EQ(SafeRemoveCartridge(20, wow).reason, NotRemovedReason::UseSystemRemoval);
  EXPECT_EQ(wow.helperCalls, 0);
}

TEST(UsbSafeRemoval, MessagesNeverClaimARemovalThatDidNotHappen) {
  test::TestEnvironment env("eng.rez");
  const std::string success = Translate(
      "O CARTUCHO FOI REMOVIDO COM SUCESSO DE SEU SISTEMA. RECONECTE O DISPOSITIVO PARA USAR NOVAMENTE.");
  const std::string notRemoved = Translate("O CARTUCHO NÃO FOI REMOVIDO.");

  RemovalOutcome removed;
  removed.result = RemovalResult::Removed;
  EXPECT_EQ(MessageAfterRemoval(removed).text, success);
  // The kind is 0 for a removal, 5 for each not-removed reason, and 6 for an error.
  EXPECT_EQ(MessageAfterRemoval(removed).kind, 0);

  for (NotRemovedReason reason :
       {NotRemovedReason::OlderSystem, NotRemovedReason::UseSystemRemoval, NotRemovedReason::LibraryMissing,
        NotRemovedReason::LibraryNotLoadable, NotRemovedReason::ExportMissing, NotRemovedReason::NotReleased}) {
    RemovalOutcome o;
    o.reason = reason;
    o.detail = "detail";
    const RemovalMessage m = MessageAfterRemoval(o);
    // rfind with position 0 checks that the text starts with the not-removed line and a carriage
    // return. The detail then sits between carriage returns.
    EXPECT_EQ(m.text.rfind(notRemoved + "\r", 0), 0u) << m.text;
    EXPECT_EQ(m.text.find(success), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("\rdetail\r"), std::string::npos) << m.text;
    EXPECT_EQ(m.kind, 5) << m.text;
  }

  RemovalOutcome error;
  error.result = RemovalResult::Error;
  error.detail = "Access is denied.";
  // For an error, the text is the not-removed line, a carriage return and the detail, with nothing
  // after it.
  EXPECT_EQ(MessageAfterRemoval(error).text, notRemoved + "\rAccess is denied.");
  EXPECT_EQ(MessageAfterRemoval(error).kind, 6);
  EXPECT_EQ(RemovalQuestion(), "Do you want to remove the Tarko USB cartridge now?");
}

}  // namespace
}  // namespace lumen::usb
