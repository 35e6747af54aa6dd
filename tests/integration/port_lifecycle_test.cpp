// Opening, closing and reconfiguring a port on a real (pseudo-terminal) line,
// each confirmed by whether a servo still answers on it.
#include <cstddef>
#include <ostream>
#include <string>

#include "bus_test.h"

namespace {

using PortLifecycle = BusOverLibraries;

TEST_P(PortLifecycle, OpenPortIsActiveAndReachesTheServos) {
  EXPECT_TRUE(linked().active(port_));
  for (std::uint8_t id : kServoIds) {
    SCOPED_TRACE(static_cast<int>(id));
    status_ = 0xFFFF;
    EXPECT_TRUE(linked().ping(port_, id, kBudgetMs, &status_));
    EXPECT_EQ(status_, 0);
  }
}

TEST_P(PortLifecycle, ClosesOnceAndLetsTheDeviceGo) {
  EXPECT_TRUE(linked().close(port_));
  EXPECT_FALSE(linked().close(port_));
  // The device is held exclusively while open: opening it again proves the
  // close released it.
  port_ = linked().open(bus_.device_path().c_str(), 115200);
  ASSERT_NE(port_, nullptr);
  EXPECT_TRUE(linked().ping(port_, 1, kBudgetMs, &status_));
}

TEST_P(PortLifecycle, OpeningTheSameNameAgainReplacesThePort) {
  // The earlier record is closed first, else the exclusive device could not
  // be opened a second time; the earlier handle is gone with it.
  port_ = linked().open(bus_.device_path().c_str(), 115200);
  ASSERT_NE(port_, nullptr);
  EXPECT_TRUE(linked().active(port_));
  EXPECT_TRUE(linked().ping(port_, 1, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
}

TEST_P(PortLifecycle, AnotherNameForAnOpenDeviceReplacesThePort) {
  // "/dev//pts/N" is the same device under another name; the port table knows
  // a device by its canonical path, so this open closes the fixture's port
  // first instead of failing on the device it holds.
  const std::string path = bus_.device_path();
  const std::size_t second_slash = path.find('/', 1);
  const std::string alias = path.substr(0, second_slash) + '/' + path.substr(second_slash);
  port_ = linked().open(alias.c_str(), 115200);
  ASSERT_NE(port_, nullptr) << alias;
  EXPECT_TRUE(linked().ping(port_, 1, kBudgetMs, &status_));
}

TEST_P(PortLifecycle, OpenRefusedForItsRateLeavesTheDeviceFree) {
  // The same name closes the fixture's port first; the refused rate then fails
  // the new one.
  EXPECT_EQ(linked().open(bus_.device_path().c_str(), 0), nullptr);
  port_ = linked().open(bus_.device_path().c_str(), 115200);
  ASSERT_NE(port_, nullptr);
  EXPECT_TRUE(linked().ping(port_, 1, kBudgetMs, &status_));
}

using PortOpen = ::testing::TestWithParam<HostLibrary>;

TEST_P(PortOpen, MissingDeviceGivesNoPort) {
  EXPECT_EQ(linked().open("/dev/no-such-servo-line", 115200), nullptr);
}

struct RateCase {
  const char* name;
  std::int32_t baud_rate;
  bool accepted;
};

void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.name;
}

class RateChange : public BusTest, public ::testing::WithParamInterface<RateCase> {};

// Accepted or refused, the port goes on working at whatever rate it has.
TEST_P(RateChange, IsReportedAndLeavesThePortWorking) {
  EXPECT_EQ(linked().change_baudrate(port_, GetParam().baud_rate), GetParam().accepted);
  EXPECT_TRUE(linked().active(port_));
  EXPECT_TRUE(linked().ping(port_, 2, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
}

const RateCase kRates[] = {
    {"standard", 57600, true},
    {"non_standard", 1250000, true},
    {"zero", 0, false},
    {"negative", -9600, false},
};

INSTANTIATE_TEST_SUITE_P(Libraries, RateChange, ::testing::ValuesIn(kRates), LinkedCaseName());

INSTANTIATE_TEST_SUITE_P(Libraries, PortLifecycle, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

INSTANTIATE_TEST_SUITE_P(Libraries, PortOpen, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
