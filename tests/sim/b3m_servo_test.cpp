// B3M servos on the bus: reads, writes, broadcast and synchronised writes.
#include <gtest/gtest.h>

#include "b3m_oracle.h"
#include "bus_rig.h"

namespace {

using servo_sim::Protocol;

// The first byte of a packet is its length and the last is the low byte of the sum of those before
// it. The request adds up as 07+03+80+00+2C+02 = B8, the reply as 07+83+00+00+10+27 = C1.
TEST(SimB3m, ReadAnswersStatusAndData) {
  BusRig rig(Protocol::kB3m, {0, 1});
  rig.bus.set_memory(0, 0x2C, {0x10, 0x27});
  EXPECT_EQ(rig.ask({0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8}, 7),
            (Bytes{0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}));
  EXPECT_EQ(rig.bus.packets_received(0), 1u);
  EXPECT_EQ(rig.bus.packets_received(1), 0u);
}

TEST(SimB3m, WriteAppliesAndAnswersInFiveBytes) {
  BusRig rig(Protocol::kB3m, {0});
  EXPECT_EQ(rig.ask({0x08, 0x04, 0x80, 0x00, 0x02, 0x28, 0x01, 0xB7}, 5),
            (Bytes{0x05, 0x84, 0x00, 0x00, 0x89}));
  // Reading two bytes shows that the one-byte write stopped at 0x28, as 0x29 is still zero.
  EXPECT_EQ(rig.bus.memory(0, 0x28, 2), (Bytes{0x02, 0x00}));
}

TEST(SimB3m, ReadsAndWritesOfAbsentServosOrBroadcastStayUnanswered) {
  BusRig rig(Protocol::kB3m, {1});
  EXPECT_TRUE(rig.ask(oracle::b3m::command_packet(0x03, 2, {0x2C, 2}), 0).empty());
  EXPECT_TRUE(rig.ask(oracle::b3m::command_packet(0x03, 255, {0x2C, 2}), 0).empty());
  EXPECT_TRUE(rig.ask(oracle::b3m::command_packet(0x04, 2, {0x02, 0x28, 1}), 0).empty());
}

TEST(SimB3m, BroadcastWriteAppliesAtEveryServoUnanswered) {
  BusRig rig(Protocol::kB3m, {1, 2, 3});
  EXPECT_TRUE(rig.ask(oracle::b3m::command_packet(0x04, 255, {0xAA, 0xBB, 0x30, 1}), 0).empty());
  // The ID is printed through int because a stream would write a uint8_t as a character.
  for (std::uint8_t id : {1, 2, 3}) {
    EXPECT_EQ(rig.bus.memory(id, 0x30, 2), (Bytes{0xAA, 0xBB})) << int{id};
  }
}

// Each servo takes its ID and two data bytes. IDs 1, 3, 2 come out of order, so data must follow
// the ID, not the position. Servo 4 is on the bus but not named, so its memory and packet count
// must stay at zero.
TEST(SimB3m, MultiServoWriteGivesEachServoItsPartUnanswered) {
  BusRig rig(Protocol::kB3m, {1, 2, 3, 4});
  // Servo 1's data in the packet's ID byte's place, then 3 and 2 with theirs,
  // then the address and the count.
  EXPECT_TRUE(rig.ask(oracle::b3m::command_packet(
                          0x04, 1, {0xA1, 0xB1, 3, 0xA3, 0xB3, 2, 0xA2, 0xB2, 0x30, 3}),
                      0)
                  .empty());
  EXPECT_EQ(rig.bus.memory(1, 0x30, 2), (Bytes{0xA1, 0xB1}));
  EXPECT_EQ(rig.bus.memory(2, 0x30, 2), (Bytes{0xA2, 0xB2}));
  EXPECT_EQ(rig.bus.memory(3, 0x30, 2), (Bytes{0xA3, 0xB3}));
  EXPECT_EQ(rig.bus.memory(4, 0x30, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(rig.bus.packets_received(4), 0u);
}

}  // namespace
