// The virtual servo on the bus, as a host sees it through either protocol:
// readings that move with the packets on a ticking clock, and an ID and a
// rate that take effect once written. Memory-only servos stay as they were.
#include <gtest/gtest.h>

#include <chrono>

#include "b3m_oracle.h"
#include "bus_rig.h"
#include "rs_oracle.h"
#include "servo_sim/virtual_servo.h"

namespace {

namespace vs = servo_sim::virtual_servo;
using servo_sim::Bus;
using servo_sim::Model;
using servo_sim::Protocol;

// Every packet moves the servos' clock on by 10 ms.
BusRig moving_rig(Protocol protocol, std::initializer_list<std::uint8_t> ids) {
  return BusRig(protocol, ids, {}, [ids](Bus& bus) {
    for (std::uint8_t id : ids) bus.set_model(id, Model::kMoving);
    bus.set_model_clock(std::chrono::milliseconds(10));
  });
}

Bytes rs_write(std::uint8_t id, std::uint8_t address, const Bytes& data) {
  return oracle::rs::write_request(id, oracle::rs::kFlagAcknowledge, address, data);
}

// The RS reply's data: the frame's header before it, the checksum after.
Bytes rs_read(const BusRig& rig, std::uint8_t id, std::uint8_t address, std::uint8_t length) {
  const std::size_t size = oracle::rs::kFrameBytes + length;
  const Bytes reply = rig.ask(oracle::rs::read_request(id, address, length), size);
  if (reply.size() != size) return {};
  return {reply.begin() + oracle::rs::kDataOffset, reply.end() - 1};
}

TEST(SimVirtualServo, ItsPositionFollowsTheGoalPacketByPacket) {
  // The same requests give the same readings, run after run.
  for (int run = 0; run < 2; ++run) {
    BusRig rig = moving_rig(Protocol::kRs, {1});
    const Bytes goal_900{0x84, 0x03};
    ASSERT_EQ(rig.ask(rs_write(1, vs::kGoalAddress, goal_900), 26).size(), 26u);
    ASSERT_EQ(rig.ask(rs_write(1, vs::kTorqueAddress, {1}), 26).size(), 26u);
    // 60 degrees a second: six tenths of a degree in each 10 ms.
    for (std::uint8_t tenths : {6, 12, 18}) {
      EXPECT_EQ(rs_read(rig, 1, vs::kPositionAddress, 2), (Bytes{tenths, 0})) << "run " << run;
    }
    // Status: moving, not overheated.
    EXPECT_EQ(rs_read(rig, 1, vs::kStatusAddress, 1), Bytes{vs::kStatusMoving});
  }
}

TEST(SimVirtualServo, AnOverheatShowsInItsRepliesStatusByte) {
  BusRig rig = moving_rig(Protocol::kRs, {1});
  const Bytes read_status = oracle::rs::read_request(1, vs::kStatusAddress, 1);
  // At 25 degrees it is fine; with a limit below that, it overheats as soon as
  // its clock moves on.
  EXPECT_EQ(rig.ask(read_status, 9), oracle::rs::return_packet(1, 0x00, vs::kStatusAddress, {0}));
  rig.bus.set_memory(1, vs::kTemperatureLimitAddress, {20});
  const Bytes reply = rig.ask(read_status, 9);
  ASSERT_EQ(reply.size(), 9u);
  EXPECT_EQ(reply[3], vs::kStatusOverheat) << "the reply's flags byte";
  EXPECT_EQ(reply[7], vs::kStatusOverheat) << "the status in memory";
}

TEST(SimVirtualServo, AWrittenIdTakesEffectOnceAnswered) {
  BusRig rig = moving_rig(Protocol::kB3m, {1, 2});
  // The write's answer still comes from the old ID.
  EXPECT_EQ(rig.ask(oracle::b3m::write_request(1, vs::kIdAddress, {7}), 5),
            (Bytes{0x05, 0x84, 0x00, 0x01, 0x8A}));
  EXPECT_TRUE(
      rig.ask(oracle::b3m::command_packet(oracle::b3m::kRead, 1, {vs::kIdAddress, 1}), 0).empty());
  EXPECT_EQ(rig.ask(oracle::b3m::command_packet(oracle::b3m::kRead, 7, {vs::kIdAddress, 1}), 6),
            (Bytes{0x06, 0x83, 0x00, 0x07, 0x07, 0x97}));
  EXPECT_EQ(rig.bus.servo_ids(), (std::vector<std::uint8_t>{2, 7}));

  // The broadcast ID is no servo's own: the write is undone.
  EXPECT_EQ(rig.ask(oracle::b3m::write_request(2, vs::kIdAddress, {255}), 5).size(), 5u);
  EXPECT_EQ(rig.ask(oracle::b3m::command_packet(oracle::b3m::kRead, 2, {vs::kIdAddress, 1}), 6),
            (Bytes{0x06, 0x83, 0x00, 0x02, 0x02, 0x8D}));
}

TEST(SimVirtualServo, AnIdPresetHoldsFromTheFirstPacket) {
  BusRig rig(Protocol::kRs, {1}, {}, [](Bus& bus) {
    bus.set_model(1, Model::kMoving);
    bus.set_memory(1, vs::kIdAddress, {4});
  });
  EXPECT_EQ(rs_read(rig, 4, vs::kIdAddress, 1), Bytes{4});
}

TEST(SimVirtualServo, AWrittenRateTakesEffectOnceAnswered) {
  BusRig rig = moving_rig(Protocol::kRs, {1});
  ASSERT_TRUE(rig.host->set_rate(B115200));
  // 9600 baud, low byte first; the answer still comes at 115200.
  EXPECT_EQ(rig.ask(rs_write(1, vs::kRateAddress, {0x80, 0x25, 0x00, 0x00}), 26).size(), 26u);
  EXPECT_TRUE(rs_read(rig, 1, vs::kRateAddress, 4).empty());
  ASSERT_TRUE(rig.host->set_rate(B9600));
  EXPECT_EQ(rs_read(rig, 1, vs::kRateAddress, 4), (Bytes{0x80, 0x25, 0x00, 0x00}));
  // Back to following the host.
  EXPECT_EQ(rig.ask(rs_write(1, vs::kRateAddress, {0, 0, 0, 0}), 26).size(), 26u);
  ASSERT_TRUE(rig.host->set_rate(B115200));
  EXPECT_EQ(rs_read(rig, 1, vs::kRateAddress, 4), (Bytes{0, 0, 0, 0}));
}

TEST(SimVirtualServo, ARateSetByTheBusShowsInItsMemory) {
  BusRig rig = moving_rig(Protocol::kRs, {1});
  rig.bus.set_rate(1, 9600);
  EXPECT_EQ(rig.bus.memory(1, vs::kRateAddress, 4), (Bytes{0x80, 0x25, 0x00, 0x00}));
}

TEST(SimVirtualServo, MemoryOnlyServosStayTheDefault) {
  BusRig rig(Protocol::kRs, {1});
  EXPECT_EQ(rig.bus.model(1), Model::kMemory);
  EXPECT_EQ(rig.ask(rs_write(1, vs::kIdAddress, {7}), 26).size(), 26u);
  EXPECT_EQ(rs_read(rig, 1, vs::kModelAddress, 3), (Bytes{0, 0, 0})) << "no identity written";
  EXPECT_EQ(rs_read(rig, 1, vs::kIdAddress, 1), Bytes{7}) << "a plain byte, not its ID";
  EXPECT_EQ(rig.bus.servo_ids(), (std::vector<std::uint8_t>{1}));
}

}  // namespace
