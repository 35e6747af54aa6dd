// What a servo cannot parse it ignores, and it finds the next valid packet
// behind it; packets that come in pieces are answered once whole.
#include <gtest/gtest.h>

#include <thread>

#include "bus_rig.h"

namespace {

using servo_sim::Protocol;

// One read and its answer. The tests put memory at address, send request and expect reply byte for
// byte, so the three must agree: the bytes of memory come back in reply just before its checksum.
struct Exchange {
  Protocol protocol;
  std::uint8_t id;
  std::uint8_t address;
  Bytes memory;
  Bytes request;
  Bytes reply;
};

// The last byte of each packet is the XOR of everything after the two header bytes: 0x01 ^ 0x0F ^
// 0x2A ^ 0x02 ^ 0x00 = 0x26. It has to change with any of them.
const Exchange kRsRead{Protocol::kRs,
                       1,
                       0x2A,
                       {0x34, 0x12},
                       {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26},
                       {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E}};
// Here the first byte is the size of the whole packet and the last the low byte of the sum of the
// others: 0x07 + 0x03 + 0x80 + 0x00 + 0x2C + 0x02 = 0xB8.
const Exchange kB3mRead{Protocol::kB3m,
                        0,
                        0x2C,
                        {0x10, 0x27},
                        {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8},
                        {0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}};

struct GarbageCase {
  const char* name;
  // Held by reference, so the exchange must outlive the case, as a constant of the namespace does.
  const Exchange& exchange;
  Bytes garbage;
  friend void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }
};

class SimGarbage : public ::testing::TestWithParam<GarbageCase> {};

// Garbage and request are handed over as one line, so nothing marks where the packet begins. The
// count of one shows that no part of the garbage passed for a packet.
TEST_P(SimGarbage, IsIgnoredAndTheNextPacketAnswered) {
  const GarbageCase& c = GetParam();
  const Exchange& x = c.exchange;
  BusRig rig(x.protocol, {x.id});
  rig.bus.set_memory(x.id, x.address, x.memory);
  Bytes line = c.garbage;
  line.insert(line.end(), x.request.begin(), x.request.end());
  EXPECT_EQ(rig.ask(line, x.reply.size()), x.reply);
  EXPECT_EQ(rig.bus.packets_received(x.id), 1u);
}

// B3mWrongOption carries a correct sum, 0x38, so only its third byte can rule it out. In
// B3mUnfinished the request falls inside the announced size: 4 + 7 bytes are fewer than 32, and a
// servo that waited for the rest would never answer.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimGarbage,
    ::testing::Values(
        GarbageCase{"RsJunk", kRsRead, {0x00, 0x13, 0x37, 0xFA, 0x00, 0xAF}},
        GarbageCase{"RsBadChecksum", kRsRead, {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x27}},
        // Length 255 times count 255 is no packet a servo can hold.
        GarbageCase{"RsOversized", kRsRead, {0xFA, 0xAF, 0x01, 0x09, 0x2A, 0xFF, 0xFF}},
        // A header that announces 24 bytes and is cut off after 8.
        GarbageCase{"RsUnfinished", kRsRead, {0xFA, 0xAF, 0x01, 0x09, 0x00, 0x10, 0x01, 0x33}},
        GarbageCase{"B3mJunk", kB3mRead, {0x00, 0x01, 0x02, 0xFF}},
        GarbageCase{"B3mBadChecksum", kB3mRead, {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB9}},
        GarbageCase{"B3mWrongOption", kB3mRead, {0x07, 0x03, 0x00, 0x00, 0x2C, 0x02, 0x38}},
        // A size byte of 32 and the start of a packet that never ends.
        GarbageCase{"B3mUnfinished", kB3mRead, {0x20, 0x03, 0x80, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PiecesCase {
  const char* name;
  const Exchange& exchange;
  friend void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }
};

class SimPieces : public ::testing::TestWithParam<PiecesCase> {};

// The pause after each byte spreads the 8 bytes of the RS request over at least 40 ms, so the part
// already received must be kept from one arrival to the next.
TEST_P(SimPieces, PacketSentByteByByteIsAnsweredOnce) {
  const Exchange& x = GetParam().exchange;
  BusRig rig(x.protocol, {x.id});
  rig.bus.set_memory(x.id, x.address, x.memory);
  for (std::uint8_t b : x.request) {
    rig.host->send({b});
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(rig.host->receive(x.reply.size(), kReplyWaitMs), x.reply);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SimPieces,
                         ::testing::Values(PiecesCase{"Rs", kRsRead}, PiecesCase{"B3m", kB3mRead}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
