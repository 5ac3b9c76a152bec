// The machine's port lists reach the finder's order: simulators named in
// LUMEN_USB_PORTS are tried, each once, in case-insensitive order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "usb/device/systemports.h"

namespace lumen::usb {
namespace {

TEST(UsbSystemPorts, NamedPortsJoinTheOrderedList) {
  ::setenv("LUMEN_USB_PORTS", "/dev/pts/9, /dev/PTS/9,/dev/pts/10", 1);
  const PortSearch search = PlanPortSearch(SystemPortSource());
  ::unsetenv("LUMEN_USB_PORTS");
  ASSERT_TRUE(search.probe) << "this system follows the modern path";
  const auto at = [&](const char* name) { return std::find(search.ports.begin(), search.ports.end(), name); };
  ASSERT_NE(at("/dev/pts/10"), search.ports.end());
  ASSERT_NE(at("/dev/pts/9"), search.ports.end());
  EXPECT_LT(at("/dev/pts/10"), at("/dev/pts/9"));
  EXPECT_EQ(at("/dev/PTS/9"), search.ports.end()) << "named twice in different case: one entry";
}

}  // namespace
}  // namespace lumen::usb
