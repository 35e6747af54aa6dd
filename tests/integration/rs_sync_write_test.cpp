// The synchronised write: one packet to ID 0 that carries a part for each
// servo, every servo taking its own.
#include <ostream>
#include <span>

#include "bus_test.h"
#include "kovent.h"

namespace {

struct SyncCase {
  const char* name;
  std::uint8_t address;
  std::size_t data_length;  // in each servo's part, after its ID
  std::size_t servos;       // the first of kServoIds
};

void PrintTo(const SyncCase& c, std::ostream* os) {
  *os << c.name;
}

class RsSyncWrite : public BusTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(RsSyncWrite, EachServoTakesItsOwnPart) {
  const SyncCase& c = GetParam();
  const auto part_length = static_cast<std::uint8_t>(c.data_length + 1);
  // Address, part length, servo count, then each servo's ID and its data.
  Bytes payload = {c.address, part_length, static_cast<std::uint8_t>(c.servos)};
  const std::span<const std::uint8_t> ids(kServoIds, c.servos);
  for (std::uint8_t id : ids) {
    payload.push_back(id);
    const Bytes data = pattern(id, c.data_length);
    payload.insert(payload.end(), data.begin(), data.end());
  }
  EXPECT_TRUE(
      RS_WriteSyncData(port_, payload.data(), static_cast<std::int32_t>(payload.size()), &status_));
  EXPECT_EQ(status_, 0);

  for (std::uint8_t id : ids) {
    SCOPED_TRACE(static_cast<int>(id));
    // The read's reply also shows the bus has applied the write before it.
    Bytes back(c.data_length);
    status_ = 0xFFFF;
    EXPECT_TRUE(RS_ReadBlockData(port_, id, c.address, back.data(),
                                 static_cast<std::int32_t>(back.size()), kBudgetMs, &status_));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(back, pattern(id, c.data_length));
    EXPECT_EQ(bus_.memory(id, c.address, c.data_length), pattern(id, c.data_length));
  }
}

const SyncCase kSyncCases[] = {
    {"word_each", 0x1E, 2, 4},
    // 3 + 3 parts of 59 bytes: the 180 bytes a packet holds.
    {"full_packet", 0x40, 58, 3},
};

INSTANTIATE_TEST_SUITE_P(, RsSyncWrite, ::testing::ValuesIn(kSyncCases), CaseName());

}  // namespace
