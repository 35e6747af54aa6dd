// Opening, closing and reconfiguring a port on a real (pseudo-terminal) line,
// each confirmed by whether a servo still answers on it.
#include <cstddef>
#include <ostream>
#include <string>

#include "bus_test.h"

namespace {

using PortLifecycle = BusTest;

TEST_F(PortLifecycle, OpenPortIsActiveAndReachesTheServos) {
  EXPECT_TRUE(kLibrary.active(port_));
  for (std::uint8_t id : kServoIds) {
    SCOPED_TRACE(static_cast<int>(id));
    status_ = 0xFFFF;
    EXPECT_TRUE(kLibrary.ping(port_, id, kBudgetMs, &status_));
    EXPECT_EQ(status_, 0);
  }
}

TEST_F(PortLifecycle, ClosesOnceAndLetsTheDeviceGo) {
  EXPECT_TRUE(kLibrary.close(port_));
  EXPECT_FALSE(kLibrary.close(port_));
  // The device is held exclusively while open: opening it again proves the
  // close released it.
  port_ = kLibrary.open(bus_.device_path().c_str(), 115200);
  ASSERT_NE(port_, nullptr);
  EXPECT_TRUE(kLibrary.ping(port_, 1, kBudgetMs, &status_));
}

TEST_F(PortLifecycle, OpeningTheSameNameAgainReplacesThePort) {
  // The earlier record is closed first, else the exclusive device could not
  // be opened a second time; the earlier handle is gone with it.
  port_ = kLibrary.open(bus_.device_path().c_str(), 115200);
  ASSERT_NE(port_, nullptr);
  EXPECT_TRUE(kLibrary.active(port_));
  EXPECT_TRUE(kLibrary.ping(port_, 1, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
}

TEST_F(PortLifecycle, AnotherNameForAnOpenDeviceReplacesThePort) {
  // "/dev//pts/N" is the same device under another name; the port table knows
  // a device by its canonical path, so this open closes the fixture's port
  // first instead of failing on the device it holds.
  const std::string path = bus_.device_path();
  const std::size_t second_slash = path.find('/', 1);
  const std::string alias = path.substr(0, second_slash) + '/' + path.substr(second_slash);
  port_ = kLibrary.open(alias.c_str(), 115200);
  ASSERT_NE(port_, nullptr) << alias;
  EXPECT_TRUE(kLibrary.ping(port_, 1, kBudgetMs, &status_));
}

TEST_F(PortLifecycle, OpenRefusedForItsRateLeavesTheDeviceFree) {
  // The same name closes the fixture's port first; the refused rate then fails
  // the new one.
  EXPECT_EQ(kLibrary.open(bus_.device_path().c_str(), 0), nullptr);
  port_ = kLibrary.open(bus_.device_path().c_str(), 115200);
  ASSERT_NE(port_, nullptr);
  EXPECT_TRUE(kLibrary.ping(port_, 1, kBudgetMs, &status_));
}

TEST(PortOpen, MissingDeviceGivesNoPort) {
  EXPECT_EQ(kLibrary.open("/dev/no-such-servo-line", 115200), nullptr);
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
  EXPECT_EQ(kLibrary.change_baud_rate(port_, GetParam().baud_rate), GetParam().accepted);
  EXPECT_TRUE(kLibrary.active(port_));
  EXPECT_TRUE(kLibrary.ping(port_, 2, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
}

const RateCase kRates[] = {
    {"standard", 57600, true},
    {"non_standard", 1250000, true},
    {"zero", 0, false},
    {"negative", -9600, false},
};

INSTANTIATE_TEST_SUITE_P(, RateChange, ::testing::ValuesIn(kRates), CaseName());

}  // namespace
