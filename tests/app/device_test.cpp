// The machine's port lists.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "app/device/portnames.h"
#include "testenv.h"

namespace lumen {
namespace {

// SplitPortList trims the spaces around each item and drops empty ones, so an empty string gives
// an empty list.
TEST(PortNames, ListFromTheEnvironment) {
  EXPECT_EQ(SplitPortList(" /dev/pts/5 ,/dev/pts/7,, "), (std::vector<std::string>{"/dev/pts/5", "/dev/pts/7"}));
  EXPECT_TRUE(SplitPortList("").empty());
  qputenv(kUsbPortsVariable, QByteArray("/dev/pts/90,/dev/pts/91"));
  qputenv(kSerialPortsVariable, QByteArray("/dev/pts/92"));
  const auto usb = UsbCandidatePorts();
  const auto all = SystemSerialPorts();
  // Both variables are removed before any check can fail and end the test, so no later test sees
  // them.
  qunsetenv(kUsbPortsVariable);
  qunsetenv(kSerialPortsVariable);
  ASSERT_GE(usb.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(usb.end() - 2, usb.end()), (std::vector<std::string>{"/dev/pts/90", "/dev/pts/91"}));
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "/dev/pts/92");
}

}  // namespace
}  // namespace lumen
