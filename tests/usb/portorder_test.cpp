// Which ports the finder tries and which answering port it keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "usb/core/portorder.h"

namespace lumen::usb {
namespace {

using Names = std::vector<std::string>;

// The call counters are mutable because the overrides are const. They let a test check which of
// the two sources a plan consulted.
class FakePorts : public PortSource {
 public:
  std::uint16_t code = 21;
  Names candidates;
  std::optional<std::string> legacy;
  mutable int candidateCalls = 0;
  mutable int legacyCalls = 0;

  std::uint16_t VersionCode() const override { return code; }
  Names CandidatePorts() const override {
    ++candidateCalls;
    return candidates;
  }
  std::optional<std::string> LegacyPortName() const override {
    ++legacyCalls;
    return legacy;
  }
};

TEST(UsbPortOrder, JoinSplitDropDuplicatesAndSortWithoutRegardToCase) {
  struct Case {
    const char* name;
    Names in;
    Names out;
  };
  const Case cases[] = {
      {"COM10 before COM3", {"COM3", "COM10"}, {"COM10", "COM3"}},
      {"one port named twice in different case: the first spelling kept", {"COM4", "com4", "COM1"}, {"COM1", "COM4"}},
      {"a value holding several names", {"COM3,COM1", "COM2"}, {"COM1", "COM2", "COM3"}},
      {"blank and empty names dropped, blanks trimmed", {" COM5 ", "", ",", "COM5"}, {"COM5"}},
      {"case ignored in the order", {"com2", "COM1", "Com3"}, {"COM1", "com2", "Com3"}},
      {"a shorter name first", {"COM10", "com1"}, {"com1", "COM10"}},
      {"letters compared as upper case", {"COM_A", "COMB"}, {"COMB", "COM_A"}},
      {"device paths", {"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyusb1", "/dev/pts/7"},
       {"/dev/pts/7", "/dev/ttyACM0", "/dev/ttyUSB1"}},
      {"nothing", {}, {}},
  };
  // Values are split at commas and trimmed, empty names are dropped, and a repeat in another case
  // keeps its first spelling. Names are then sorted by upper-cased characters: "COMB" comes before
  // "COM_A" because 'B' sorts below '_', and "COM1" comes before "COM10" because it is a prefix.
  for (const auto& c : cases) EXPECT_EQ(OrderPortList(c.in), c.out) << c.name;
}

TEST(UsbPortOrder, OlderSystemsTakeTheLegacyNameWithoutProbing) {
  struct Case {
    std::uint16_t code;
    std::optional<std::string> legacy;
    bool probe;
    Names ports;
  };
  const Case cases[] = {
      {5, "COM7", false, {"COM7"}},       // Windows 98 Second Edition
      {7, "com9", false, {"com9"}},       // taken as it is, even a wrong name
      {5, std::nullopt, false, {}},       // value missing: no port
      {5, "", false, {}},
      {8, "COM7", true, {"COM1", "COM3"}},  // the NT family lists and probes
      {21, "COM7", true, {"COM1", "COM3"}},
  };
  // Below code 8 the legacy name is taken as it is, without the candidate list, and a missing or
  // empty name gives no port. From code 8 up, the candidates {"COM3", "COM1", "com3"} become
  // {"COM1", "COM3"}. Each plan asks exactly one of the two sources, once.
  for (const auto& c : cases) {
    FakePorts source;
    source.code = c.code;
    source.legacy = c.legacy;
    source.candidates = {"COM3", "COM1", "com3"};
    const PortSearch search = PlanPortSearch(source);
    EXPECT_EQ(search.probe, c.probe) << "code " << c.code;
    EXPECT_EQ(search.ports, c.ports) << "code " << c.code;
    EXPECT_EQ(source.candidateCalls, c.probe ? 1 : 0) << "code " << c.code;
    EXPECT_EQ(source.legacyCalls, c.probe ? 0 : 1) << "code " << c.code;
  }
}

TEST(UsbPortOrder, FirstAnsweringPortInOrderWins) {
  const Names ports = OrderPortList({"COM3", "COM10", "COM4"});  // COM10, COM3, COM4
  // The first true flag in list order wins, even when a later port also answered.
  EXPECT_EQ(ChooseFoundPort(ports, {true, true, false}), "COM10");
  EXPECT_EQ(ChooseFoundPort(ports, {false, true, true}), "COM3");
  EXPECT_EQ(ChooseFoundPort(ports, {false, false, false}), "");
  // A flag list shorter than the port list counts the missing flags as false.
  EXPECT_EQ(ChooseFoundPort(ports, {false}), "") << "flags missing count as not found";
  EXPECT_EQ(ChooseFoundPort({}, {true}), "");
}

}  // namespace
}  // namespace lumen::usb
