// The multi-servo write: one packet whose first part goes to the packet's ID
// and each further part, after its own ID, to that servo.
#include <ostream>
#include <span>

#include "bus_test.h"
#include "dunmere.h"

namespace {

struct MultiCase {
  const char* name;
  std::uint8_t address;
  std::size_t data_length;  // in each servo's part
  std::size_t servos;       // the first of kServoIds
};

void PrintTo(const MultiCase& c, std::ostream* os) {
  *os << c.name;
}

class B3mMultiWrite : public BusTest, public ::testing::WithParamInterface<MultiCase> {};

TEST_P(B3mMultiWrite, EachServoTakesItsOwnPart) {
  const MultiCase& c = GetParam();
  // Each servo's ID and data (the first ID becomes the packet's), then the
  // address and the number of servos.
  Bytes payload;
  const std::span<const std::uint8_t> ids(kServoIds, c.servos);
  for (std::uint8_t id : ids) {
    payload.push_back(id);
    const Bytes data = pattern(id, c.data_length);
    payload.insert(payload.end(), data.begin(), data.end());
  }
  payload.push_back(c.address);
  payload.push_back(static_cast<std::uint8_t>(c.servos));
  EXPECT_TRUE(B3M_WriteSyncData(port_, payload.data(), static_cast<std::int32_t>(payload.size()),
                                &status_));
  EXPECT_EQ(status_, 0);

  for (std::uint8_t id : ids) {
    SCOPED_TRACE(static_cast<int>(id));
    // The read's reply also shows the bus has applied the write before it.
    Bytes back(c.data_length);
    status_ = 0xFFFF;
    EXPECT_TRUE(B3M_ReadBlockData(port_, id, c.address, back.data(),
                                  static_cast<std::int32_t>(back.size()), kBudgetMs, &status_));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(back, pattern(id, c.data_length));
    EXPECT_EQ(bus_.memory(id, c.address, c.data_length), pattern(id, c.data_length));
  }
}

const MultiCase kMultiCases[] = {
    {"word_each", 0x2A, 2, 4},
    // 3 parts of 83 bytes and 2 more: the 251 bytes whose packet is 255 long,
    // the most its size byte can say.
    {"full_packet", 0x20, 82, 3},
};

INSTANTIATE_TEST_SUITE_P(, B3mMultiWrite, ::testing::ValuesIn(kMultiCases), CaseName());

}  // namespace
