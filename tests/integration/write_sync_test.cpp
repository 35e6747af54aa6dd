// The synchronised write: one packet that carries a part for each servo,
// every servo taking its own.
#include <cstdint>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "bus_test.h"

namespace {

// Each servo's ID and its data, in the servos' order.
using Parts = std::vector<std::pair<std::uint8_t, Bytes>>;

// RS: the address, the part length, the servo count, then each servo's ID
// and data; the packet goes to ID 0.
Bytes rs_payload(std::uint8_t address, const Parts& parts) {
  Bytes payload = {address, static_cast<std::uint8_t>(parts.front().second.size() + 1),
                   static_cast<std::uint8_t>(parts.size())};
  for (const auto& [id, data] : parts) {
    payload.push_back(id);
    payload.insert(payload.end(), data.begin(), data.end());
  }
  return payload;
}

// B3M: each servo's ID and data (the first ID becomes the packet's), then
// the address and the servo count.
Bytes b3m_payload(std::uint8_t address, const Parts& parts) {
  Bytes payload;
  for (const auto& [id, data] : parts) {
    payload.push_back(id);
    payload.insert(payload.end(), data.begin(), data.end());
  }
  payload.push_back(address);
  payload.push_back(static_cast<std::uint8_t>(parts.size()));
  return payload;
}

// Its fields in the order a row reads, not packed.
struct SyncCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Bytes (*payload)(std::uint8_t address, const Parts& parts);
  std::uint8_t address;
  std::size_t data_length;  // in each servo's part, after its ID
  std::size_t servos;       // the first of kServoIds
};
void PrintTo(const SyncCase& c, std::ostream* os) {
  *os << c.name;
}

using SyncWrite = BusOverCases<SyncCase>;

TEST_P(SyncWrite, EachServoTakesItsOwnPart) {
  const SyncCase& c = GetParam();
  const std::span<const std::uint8_t> ids(kServoIds, c.servos);
  Parts parts;
  for (std::uint8_t id : ids) parts.emplace_back(id, pattern(id, c.data_length));
  const Bytes payload = c.payload(c.address, parts);
  EXPECT_TRUE(linked().write_sync(port_, payload.data(), static_cast<std::int32_t>(payload.size()),
                                  &status_));
  EXPECT_EQ(status_, 0);

  for (std::uint8_t id : ids) {
    SCOPED_TRACE(static_cast<int>(id));
    // The read's reply also shows the bus has applied the write before it.
    Bytes back(c.data_length);
    status_ = 0xFFFF;
    EXPECT_TRUE(linked().read_block(port_, id, c.address, back.data(),
                                    static_cast<std::int32_t>(back.size()), kBudgetMs, &status_));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(back, pattern(id, c.data_length));
    EXPECT_EQ(bus_.memory(id, c.address, c.data_length), pattern(id, c.data_length));
  }
}

const SyncCase kCases[] = {
    {kRs, "word_each", rs_payload, 0x1E, 2, 4},
    // 3 + 3 parts of 59 bytes: the 180 bytes a packet holds.
    {kRs, "full_packet", rs_payload, 0x40, 58, 3},
    {kB3m, "word_each", b3m_payload, 0x2A, 2, 4},
    // 3 parts of 83 bytes and 2 more: the 251 bytes whose packet is 255 long,
    // the most its size byte can say.
    {kB3m, "full_packet", b3m_payload, 0x20, 82, 3},
};

INSTANTIATE_TEST_SUITE_P(Libraries, SyncWrite, ::testing::ValuesIn(cases_of(kCases)),
                         LinkedCaseName());

}  // namespace
