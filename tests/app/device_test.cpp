// File identity and the machine's port lists.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>

#include "app/core/fileutil.h"
#include "app/device/portnames.h"
#include "testenv.h"

namespace lumen {
namespace {

TEST(SameFile, NamesOfOneFileAndOfTwo) {
  test::TempDir dir;
  const std::string file = dir.file("f.txt"), other = dir.file("g.txt");
  test::WriteFile(file, "x");
  test::WriteFile(other, "x");
  std::filesystem::create_symlink(file, dir.file("link.txt"));
  std::filesystem::create_hard_link(file, dir.file("hard.txt"));
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, dir.path() + "/./f.txt", true},
      {file, dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + "/f.txt", true},
      {file, dir.file("link.txt"), true},
      {file, dir.file("hard.txt"), true},
      {file, other, false},           // same content, another file
      {file, dir.file("none"), false},  // a file that does not exist is no file
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(PortNames, ListFromTheEnvironment) {
  EXPECT_EQ(SplitPortList(" /dev/pts/5 ,/dev/pts/7,, "), (std::vector<std::string>{"/dev/pts/5", "/dev/pts/7"}));
  EXPECT_TRUE(SplitPortList("").empty());
  qputenv(kUsbPortsVariable, QByteArray("/dev/pts/90,/dev/pts/91"));
  qputenv(kSerialPortsVariable, QByteArray("/dev/pts/92"));
  const auto usb = UsbCandidatePorts();
  const auto all = SystemSerialPorts();
  qunsetenv(kUsbPortsVariable);
  qunsetenv(kSerialPortsVariable);
  ASSERT_GE(usb.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(usb.end() - 2, usb.end()), (std::vector<std::string>{"/dev/pts/90", "/dev/pts/91"}));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "/dev/pts/92");
}

}  // namespace
}  // namespace lumen
