// The registry reader against values written by the system's own tool
// (reg.exe), as the port finder will meet them. These tests replace the
// values of the machine's serial-port key, so they run only where the
// registry is a throw-away one (a fresh Wine prefix): LUMEN_SCRATCH_SYSTEM=1.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/core/registry.h"
#include "win32process.h"

namespace lumen {
namespace {

constexpr const char* kSerialComm = "\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* kLegacyKey = "Enum\\DOR34\\DEVEVI\\0000";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* scratch = std::getenv("LUMEN_SCRATCH_SYSTEM");
    if (!scratch || std::string(scratch) != "1")
      GTEST_SKIP() << "writes HKEY_LOCAL_MACHINE: set LUMEN_SCRATCH_SYSTEM=1 in a throw-away Wine prefix";
  }
  static void Reg(const std::string& arguments) {
    ASSERT_EQ(test::RunAndWait("reg.exe " + arguments), 0) << arguments;
  }
  static void AddString(const std::string& key, const std::string& name, const std::string& data) {
    Reg("add \"HKLM\\" + key + "\" /v \"" + name + "\" /t REG_SZ /d \"" + data + "\" /f");
  }
};

TEST_F(RegistryTest, SerialPortListKeepsTheRegistrysOrderDuplicatesAndSkipsNonStrings) {
  const std::string key = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
  Reg("delete \"HKLM\\" + key + "\" /va /f");
  EXPECT_TRUE(RegistryValueStrings(RegistryRoot::LocalMachine, kSerialComm).empty());  // an empty key

  // Value names in creation order and in name order alike, so the order the
  // registry lists them in is the same on Windows and under Wine. The data is
  // not sorted and names one port twice in different case: sorting and
  // de-duplication are the finder's work, not the reader's.
  const std::pair<const char*, const char*> values[] = {
      {"\\Device\\Serial0", "COM10"}, {"\\Device\\Serial1", "com4"}, {"\\Device\\Serial2", "COM3"},
      {"\\Device\\Serial3", "COM4"},  {"\\Device\\VCP0", "PORTA-\xC3\x87"},
  };
  for (const auto& [name, data] : values) AddString(key, name, data);
  Reg("add \"HKLM\\" + key + "\" /v \"\\Device\\Weird\" /t REG_DWORD /d 5 /f");

  const std::vector<std::string> expected = {"COM10", "com4", "COM3", "COM4", "PORTA-\xC3\x87"};
  EXPECT_EQ(RegistryValueStrings(RegistryRoot::LocalMachine, kSerialComm), expected);
  EXPECT_EQ(RegistryValueStrings(RegistryRoot::LocalMachine, key), expected);  // with or without the leading '\'
  EXPECT_TRUE(RegistryValueStrings(RegistryRoot::CurrentUser, kSerialComm).empty());
  EXPECT_TRUE(RegistryValueStrings(RegistryRoot::LocalMachine, "\\HARDWARE\\DEVICEMAP\\NOSUCHKEY").empty());
}

TEST_F(RegistryTest, OlderSystemsCartridgePortName) {
  test::RunAndWait("reg.exe delete \"HKLM\\Enum\\DOR34\" /f");  // left by an earlier run, or not there
  EXPECT_EQ(RegistryString(RegistryRoot::LocalMachine, kLegacyKey, "PortName"), std::nullopt);  // no key
  AddString(kLegacyKey, "PortName", "COM7");
  EXPECT_EQ(RegistryString(RegistryRoot::LocalMachine, kLegacyKey, "PortName"), "COM7");
  EXPECT_EQ(RegistryString(RegistryRoot::LocalMachine, kLegacyKey, "Other"), std::nullopt);
  Reg("add \"HKLM\\" + std::string(kLegacyKey) + "\" /v PortName /t REG_DWORD /d 7 /f");
  EXPECT_EQ(RegistryString(RegistryRoot::LocalMachine, kLegacyKey, "PortName"), std::nullopt);  // not a string
  AddString(kLegacyKey, "PortName", "");
  EXPECT_EQ(RegistryString(RegistryRoot::LocalMachine, kLegacyKey, "PortName"), "");
  Reg("delete \"HKLM\\Enum\\DOR34\" /f");
}

}  // namespace
}  // namespace lumen
