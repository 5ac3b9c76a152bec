// The removal layer of this platform on a fake sysfs tree: the USB device
// behind a tty, the attribute written, and refusals reported as such.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/translation.h"
#include "testenv.h"
#include "usb/core/sysfsremoval.h"

namespace lumen::usb {
namespace {

namespace fs = std::filesystem;

// A small sysfs: a CDC modem (ttyACM0) on USB device 1-2 with "remove", a
// USB-serial adapter (ttyUSB0) on device 1-3 with only "authorized", a
// board UART (ttyS0) and a device whose attributes are gone (ttyACM1).
class FakeSysfs : public ::testing::Test {
 protected:
  // SetUp builds four ttys whose "device" links are relative to the tty's own folder. For ttyACM0
  // the link sits in usb1/1-2/1-2:1.0/tty/ttyACM0, so "../../../" climbs to 1-2 and the link lands
  // on the interface 1-2/1-2:1.0, one level below the USB device.
  void SetUp() override {
    const fs::path usb = Root() / "devices/pci0000:00/0000:00:14.0/usb1";
    UsbDevice(usb / "1-2", true, true);
    Tty("ttyACM0", usb / "1-2/1-2:1.0/tty/ttyACM0", "../../../1-2:1.0");
    UsbDevice(usb / "1-3", false, true);
    fs::create_directories(usb / "1-3/1-3:1.0/ttyUSB0");
    // For ttyUSB0, "../../../ttyUSB0" resolves to the port folder 1-3/1-3:1.0/ttyUSB0. The device
    // 1-3 is then two levels up, past an interface that carries its own "authorized".
    Tty("ttyUSB0", usb / "1-3/1-3:1.0/ttyUSB0/tty/ttyUSB0", "../../../ttyUSB0");
    // Device 1-4 gets neither "remove" nor "authorized", which makes ttyACM1 the NoAttribute case.
    UsbDevice(usb / "1-4", false, false);
    Tty("ttyACM1", usb / "1-4/1-4:1.0/tty/ttyACM1", "../../../1-4:1.0");
    fs::create_directories(Root() / "devices/platform/serial8250");
    // ttyS0's link lands on platform/serial8250, so nothing above it has an idVendor or a usb1
    // parent; this is the NotUsb case.
    Tty("ttyS0", Root() / "devices/platform/serial8250/tty/ttyS0", "../../../serial8250");
  }

  // The tree sits under "sys" in the temp dir, so the test can put a "dev" folder beside it as a
  // sibling.
  fs::path Root() const { return fs::path(dir_.path()) / "sys"; }
  // The device argument may be a nested path such as "1-3/1-3:1.0" to reach an interface's
  // attribute.
  std::string Attribute(const std::string& device, const std::string& name) const {
    return test::ReadFile((Root() / "devices/pci0000:00/0000:00:14.0/usb1" / device / name).string());
  }

  void UsbDevice(const fs::path& dir, bool remove, bool authorized) {
    fs::create_directories(dir);
    test::WriteFile((dir / "idVendor").string(), "1a2b\n");
    if (remove) test::WriteFile((dir / "remove").string(), "");
    if (authorized) test::WriteFile((dir / "authorized").string(), "1\n");
    // The interface carries "authorized" too, but no vendor id.
    const fs::path interface = dir / (dir.filename().string() + ":1.0");
    fs::create_directories(interface);
    test::WriteFile((interface / "authorized").string(), "1\n");
  }

  // /class/tty/<name> links to the tty's folder, whose "device" links to its parent device.
  void Tty(const std::string& name, const fs::path& folder, const std::string& device) {
    fs::create_directories(folder);
    // A relative target is resolved from the link's own directory, which is the tty folder, not
    // from Root().
    fs::create_directory_symlink(device, folder / "device");
    fs::create_directories(Root() / "class/tty");
    // The class/tty entry gets an absolute target, unlike the relative "device" link.
    fs::create_directory_symlink(folder, Root() / "class/tty" / name);
  }

  test::TempDir dir_;
};

TEST_F(FakeSysfs, FindsTheUsbDeviceBehindATty) {
  // The expectations use the canonical path because the result is reached through symlinks.
  const std::string usb = fs::canonical(Root() / "devices/pci0000:00/0000:00:14.0/usb1").string();
  EXPECT_EQ(UsbDeviceOfTty("/dev/ttyACM0", Root()), usb + "/1-2");
  // A bare tty name and a /dev path give the same device.
  EXPECT_EQ(UsbDeviceOfTty("ttyACM0", Root()), usb + "/1-2");
  EXPECT_EQ(UsbDeviceOfTty("/dev/ttyUSB0", Root()), usb + "/1-3") << "through the usb-serial port folder";
  // A link such as /dev/serial/by-id/... is followed to the tty's name.
  const fs::path node = fs::path(dir_.path()) / "dev/ttyUSB0";
  fs::create_directories(node.parent_path());
  test::WriteFile(node.string(), "");
  const fs::path byId = fs::path(dir_.path()) / "usb-Tarko_cartridge-if00";
  // The by-id link points at a file named ttyUSB0, and that target's file name is what selects the
  // tty.
  fs::create_symlink(node, byId);
  EXPECT_EQ(UsbDeviceOfTty(byId.string(), Root()), usb + "/1-3");
  // Each of these yields "": a non-USB tty, a pty with no class/tty entry, an unknown name, an
  // empty string, and paths made of "..".
  for (const char* none : {"/dev/ttyS0", "/dev/pts/3", "ttyUSB9", "", "/dev/..", "ttyACM0/../../.."})
    EXPECT_EQ(UsbDeviceOfTty(none, Root()), "") << none;
}

TEST_F(FakeSysfs, WritesRemoveElseAuthorized) {
  const UsbRelease acm = ReleaseUsbDeviceOfTty("/dev/ttyACM0", Root());
  EXPECT_EQ(acm.result, UsbRelease::Result::Released);
  EXPECT_EQ(Attribute("1-2", "remove"), "1");
  // "authorized" still holds its original "1\n", so when "remove" exists it is the only attribute
  // written.
  EXPECT_EQ(Attribute("1-2", "authorized"), "1\n") << "only one attribute is written";

  const UsbRelease serial = ReleaseUsbDeviceOfTty("/dev/ttyUSB0", Root());
  EXPECT_EQ(serial.result, UsbRelease::Result::Released);
  // With no "remove", "authorized" is replaced by "0", written with no newline.
  EXPECT_EQ(Attribute("1-3", "authorized"), "0");
  EXPECT_EQ(Attribute("1-3/1-3:1.0", "authorized"), "1\n") << "the device, not its interface";
}

TEST_F(FakeSysfs, NothingToReleaseOrRefused) {
  int writes = 0;
  // The factory builds a writer that counts its calls and returns the given errno, where 0 stands
  // for success.
  auto writer = [&](int error) {
    return [&writes, error](const std::string&, const std::string&) {
      ++writes;
      return error;
    };
  };
  struct Case {
    const char* port;
    int writeError;
    UsbRelease::Result result;
    bool written;
  };
  // Rows with written=false must fail during the lookup, before any write. The errno rows split
  // into NotPermitted (EACCES, EPERM, EROFS) and Failed (EIO).
  const Case cases[] = {
      {"/dev/pts/3", 0, UsbRelease::Result::NoTtyDevice, false},
      {"/dev/ttyS0", 0, UsbRelease::Result::NotUsb, false},
      {"/dev/ttyACM1", 0, UsbRelease::Result::NoAttribute, false},
      {"/dev/ttyACM0", EACCES, UsbRelease::Result::NotPermitted, true},
      {"/dev/ttyACM0", EPERM, UsbRelease::Result::NotPermitted, true},
      {"/dev/ttyACM0", EROFS, UsbRelease::Result::NotPermitted, true},
      {"/dev/ttyACM0", EIO, UsbRelease::Result::Failed, true},
  };
  for (const auto& c : cases) {
    // The count is reset for each case, so a row sees only its own writes.
    writes = 0;
    const UsbRelease r = ReleaseUsbDeviceOfTty(c.port, Root(), writer(c.writeError));
    EXPECT_EQ(r.result, c.result) << c.port << " " << c.writeError;
    EXPECT_EQ(writes, c.written ? 1 : 0) << c.port << " " << c.writeError;
  }
  // The injected writer never touches files, so "remove" keeps its empty content.
  EXPECT_EQ(Attribute("1-2", "remove"), "") << "nothing reached the tree";
}

TEST_F(FakeSysfs, AsTheRemovalLibrary) {
  // The English catalogue makes the detail fragments such as "No USB cartridge" match.
  test::TestEnvironment env("eng.rez");
  struct Case {
    const char* port;
    int writeError;
    RemovalResult result;
    const char* detailHas;
  };
  const Case cases[] = {
      {"/dev/ttyACM0", 0, RemovalResult::Removed, ""},
      {"/dev/ttyACM0", EACCES, RemovalResult::Error, "root"},
      {"/dev/ttyACM0", EIO, RemovalResult::Error, "/remove)"},
      {"/dev/pts/3", 0, RemovalResult::NotRemoved, "/dev/pts/3"},
      {"/dev/ttyACM1", 0, RemovalResult::NotRemoved, "/dev/ttyACM1"},
      {"", 0, RemovalResult::NotRemoved, "No USB cartridge"},
  };
  for (const auto& c : cases) {
    SysfsRemovalLibrary library(c.port, Root(), [&](const std::string&, const std::string&) { return c.writeError; });
    const RemovalOutcome o = SafeRemoveCartridge(21, library);
    EXPECT_EQ(o.result, c.result) << c.port << " " << c.writeError;
    // An empty fragment always matches, because find("") returns 0.
    EXPECT_NE(o.detail.find(c.detailHas), std::string::npos) << o.detail;
    // A negative status goes with Error and with no other result.
    EXPECT_EQ(o.result == RemovalResult::Error, o.status < 0) << c.port;
  }
}

TEST_F(FakeSysfs, ATtyLinkLeavingTheTreeIsNotFollowed) {
  test::TempDir outside;
  const fs::path device = fs::path(outside.path()) / "1-9";
  fs::create_directories(device / "1-9:1.0");
  test::WriteFile((device / "idVendor").string(), "1a2b\n");
  test::WriteFile((device / "remove").string(), "");
  // The "device" link here is absolute and points outside Root(), at a folder that does have
  // idVendor and remove.
  Tty("ttyACM7", Root() / "devices/virtual/tty/ttyACM7", (device / "1-9:1.0").string());
  int writes = 0;
  const UsbRelease r = ReleaseUsbDeviceOfTty("ttyACM7", Root(), [&](const std::string&, const std::string&) {
    ++writes;
    return 0;
  });
  // The target carries USB attributes, yet the result is NoTtyDevice and nothing is written.
  EXPECT_EQ(r.result, UsbRelease::Result::NoTtyDevice);
  EXPECT_EQ(writes, 0);
}

TEST(UsbSysfsRoot, EnvironmentPointsItAtATestTree) {
  // The current value is kept so the test can put it back at the end.
  const char* saved = std::getenv(kSysfsRootVariable);
  const std::string keep = saved ? saved : "";
  ::setenv(kSysfsRootVariable, "/tmp/fake-sys", 1);
  EXPECT_EQ(SysfsRoot(), "/tmp/fake-sys");
  ::setenv(kSysfsRootVariable, "", 1);
  EXPECT_EQ(SysfsRoot(), "/sys");
  ::unsetenv(kSysfsRootVariable);
  EXPECT_EQ(SysfsRoot(), "/sys");
  // A variable that was unset to begin with is already restored by the unsetenv above.
  if (saved) ::setenv(kSysfsRootVariable, keep.c_str(), 1);
}

}  // namespace
}  // namespace lumen::usb
