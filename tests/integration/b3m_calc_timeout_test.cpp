// The line-time estimate follows the rate the port was opened at or last
// asked for, accepted or not.
#include <optional>
#include <ostream>

#include "bus_test.h"
#include "dunmere.h"

namespace {

struct EstimateCase {
  const char* name;
  std::int32_t opened_at;
  std::optional<std::int32_t> changed_to;
  std::uint32_t bytes;
  std::uint32_t expected_ms;
};

void PrintTo(const EstimateCase& c, std::ostream* os) {
  *os << c.name;
}

class B3mCalcTimeout : public BusTest, public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(B3mCalcTimeout, GivesTheLineTimeAtThePortsRate) {
  const EstimateCase& c = GetParam();
  // Opening the same device again replaces the fixture's port.
  port_ = B3M_OpenPort(bus_.device_path().c_str(), c.opened_at);
  ASSERT_NE(port_, nullptr);
  if (c.changed_to) B3M_ChangeBaudrate(port_, *c.changed_to);
  EXPECT_EQ(B3M_CalcTimeout(port_, c.bytes), c.expected_ms);
}

const EstimateCase kEstimates[] = {
    {"at_the_opening_rate", 300, std::nullopt, 12, 400},
    {"after_a_change_cut_toward_zero", 300, 900, 1, 11},
    {"many_bytes_fast", 115200, std::nullopt, 1000, 86},
    // A refused rate is still the port's: there is no line time at rate 0.
    {"after_a_refused_change", 115200, 0, 12, 0},
};

INSTANTIATE_TEST_SUITE_P(Libraries, B3mCalcTimeout, ::testing::ValuesIn(kEstimates),
                         LinkedCaseName());

}  // namespace
