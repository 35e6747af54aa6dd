// RS servos on the bus: reads, the writes by flag, ping, broadcast and
// synchronised writes.
#include <gtest/gtest.h>

#include "bus_rig.h"
#include "rs_oracle.h"

namespace {

using servo_sim::Protocol;

TEST(SimRs, BlockReadAnswersTheRequestedBytes) {
  BusRig rig(Protocol::kRs, {1, 2});
  rig.bus.set_memory(1, 0x2A, {0x34, 0x12});
  EXPECT_EQ(rig.ask({0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26}, 10),
            (Bytes{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E}));
  EXPECT_EQ(rig.bus.packets_received(1), 1u);
  EXPECT_EQ(rig.bus.packets_received(2), 0u);
}

TEST(SimRs, ReadOfAnAbsentServoStaysUnanswered) {
  BusRig rig(Protocol::kRs, {1});
  EXPECT_TRUE(rig.ask(oracle::rs::command_packet(3, 0x0F, {0x2A, 0x02, 0x00}), 0).empty());
}

// The 18 bytes from address 42 that a write with flag 0x09 and a ping return.
Bytes status_block(const Bytes& first_bytes) {
  Bytes data(18, 0x00);
  std::copy(first_bytes.begin(), first_bytes.end(), data.begin());
  return data;
}

struct WriteCase {
  const char* name;
  Bytes request;
  Bytes memory_at_42;  // the first bytes of memory from address 42 afterwards
  Bytes reply;
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class SimRsWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SimRsWrite, AppliesAndAnswersAsTheFlagAsks) {
  const WriteCase& c = GetParam();
  BusRig rig(Protocol::kRs, {1});
  rig.bus.set_memory(1, 44, {0x77});
  EXPECT_EQ(rig.ask(c.request, c.reply.size()), c.reply);
  EXPECT_EQ(rig.bus.memory(1, 42, c.memory_at_42.size()), c.memory_at_42);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, SimRsWrite,
    ::testing::Values(
        WriteCase{"Flag09",
                  oracle::rs::command_packet(1, 0x09, {42, 2, 1, 0x34, 0x12}),
                  {0x34, 0x12, 0x77},
                  oracle::rs::return_packet(1, 0x00, 42, status_block({0x34, 0x12, 0x77}))},
        WriteCase{"Flag00",
                  oracle::rs::command_packet(1, 0x00, {42, 2, 1, 0x34, 0x12}),
                  {0x34, 0x12, 0x77},
                  {}},
        WriteCase{"Ping",
                  oracle::rs::command_packet(1, 0x09, {0, 0, 1}),
                  {0x00, 0x00, 0x77},
                  oracle::rs::return_packet(1, 0x00, 42, status_block({0x00, 0x00, 0x77}))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimRs, BroadcastAppliesAtEveryServoUnanswered) {
  BusRig rig(Protocol::kRs, {1, 2, 3});
  EXPECT_TRUE(rig.ask(oracle::rs::command_packet(255, 0x00, {0x1E, 2, 1, 0xAA, 0xBB}), 0).empty());
  for (std::uint8_t id : {1, 2, 3}) {
    EXPECT_EQ(rig.bus.memory(id, 0x1E, 2), (Bytes{0xAA, 0xBB})) << int{id};
    EXPECT_EQ(rig.bus.packets_received(id), 1u) << int{id};
  }
}

TEST(SimRs, SynchronisedWriteGivesEachServoItsPart) {
  BusRig rig(Protocol::kRs, {0, 1, 2, 3});
  // Three parts of three bytes: ID, then two data bytes; servo 9 is absent.
  EXPECT_TRUE(rig.ask(oracle::rs::command_packet(
                          0, 0x00, {0x1E, 3, 3, 1, 0xA1, 0xB1, 9, 0xA9, 0xB9, 2, 0xA2, 0xB2}),
                      0)
                  .empty());
  EXPECT_EQ(rig.bus.memory(1, 0x1E, 2), (Bytes{0xA1, 0xB1}));
  EXPECT_EQ(rig.bus.memory(2, 0x1E, 2), (Bytes{0xA2, 0xB2}));
  // Neither the servo with ID 0 nor one without a part is written.
  EXPECT_EQ(rig.bus.memory(0, 0x1E, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(rig.bus.memory(3, 0x1E, 2), (Bytes{0x00, 0x00}));
}

TEST(SimRs, MemoryEndsAtAddress255) {
  BusRig rig(Protocol::kRs, {1});
  rig.bus.set_memory(1, 0xFE, {0x01, 0x02});
  EXPECT_TRUE(rig.ask(oracle::rs::command_packet(1, 0x00, {0xFF, 2, 1, 0x55, 0x66}), 0).empty());
  EXPECT_EQ(rig.bus.memory(1, 0xFE, 4), (Bytes{0x01, 0x55}));
  // A read past the end answers the bytes there are.
  EXPECT_EQ(rig.ask(oracle::rs::command_packet(1, 0x0F, {0xFE, 4, 0}), 10),
            oracle::rs::return_packet(1, 0x00, 0xFE, {0x01, 0x55}));
}

}  // namespace
