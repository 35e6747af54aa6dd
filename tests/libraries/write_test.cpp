// Memory writes: the packet, broadcast writes, the length limit and the
// checks of the acknowledgement.
#include <climits>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

using scripted::Call;

namespace {

// How each protocol frames a write and its acknowledgement.
struct WriteFrames {
  servo_sim::Protocol protocol;
  const char* name;
  // The packet that writes `data` at `address` of servo `id`, asking for an
  // acknowledgement unless `id` is the broadcast ID.
  std::function<Bytes(std::uint8_t id, std::uint8_t address, const Bytes& data)> request;
  std::function<Bytes(std::uint8_t id)> acknowledgement;
};
void PrintTo(const WriteFrames& c, std::ostream* os) {
  *os << c.name;
}

const WriteFrames kFrames[] = {
    // Flag, address, length, count, then the data.
    {kRs, "FlagAddressLengthCount",
     [](std::uint8_t id, std::uint8_t address, const Bytes& data) {
       const std::uint8_t flag = id == 0xFF ? 0x00 : 0x09;
       Bytes p = {0xFA, 0xAF, id, flag, address, static_cast<std::uint8_t>(data.size()), 0x01};
       p.insert(p.end(), data.begin(), data.end());
       p.push_back(0);
       p.back() = oracle::rs::checksum_of(p);
       return p;
     },
     [](std::uint8_t id) { return acknowledgement(id); }},
    // The data, then its address and the count of servos.
    {kB3m, "DataAddressCount",
     [](std::uint8_t id, std::uint8_t address, const Bytes& data) {
       Bytes payload = data;
       payload.push_back(address);
       payload.push_back(0x01);
       return command_packet(0x04, id, payload);
     },
     [](std::uint8_t id) { return reply_packet(0x04, id); }},
};

using Write = OverCases<WriteFrames>;

TEST_P(Write, WordWriteSendsTheLowByteFirst) {
  const WriteFrames& f = GetParam();
  answer_with(f.acknowledgement(3));
  EXPECT_TRUE(linked().write_word(port_, 3, 0x30, 0x1234, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{f.request(3, 0x30, {0x34, 0x12})});
}

TEST_P(Write, ByteWriteSendsOneByte) {
  const WriteFrames& f = GetParam();
  answer_with(f.acknowledgement(4));
  EXPECT_TRUE(linked().write_byte(port_, 4, 0x24, 0x01, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{f.request(4, 0x24, {0x01})});
}

// Nothing answers a broadcast: the write is done once the packet is out.
TEST_P(Write, BroadcastReadsNothing) {
  const WriteFrames& f = GetParam();
  const std::uint8_t source[] = {0x01, 0x02};
  EXPECT_TRUE(linked().write_block(port_, 0xFF, 0x24, source, 2, 100, &status_));
  EXPECT_EQ(status_, 0);
  status_ = 0xFFFF;
  EXPECT_TRUE(linked().write_byte(port_, 0xFF, 0x28, 0x02, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), (std::vector<Bytes>{f.request(0xFF, 0x24, {0x01, 0x02}),
                                          f.request(0xFF, 0x28, {0x02})}));
  EXPECT_EQ(reads(), 0u);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 0);
}

TEST_P(Write, FailedSendReadsNothing) {
  scripted::refuse(Call::kWrite);
  EXPECT_FALSE(linked().write_word(port_, 1, 0x2A, 0x1234, 50, &status_));
  EXPECT_EQ(status_, PortError);
  EXPECT_EQ(reads(), 0u);

  scripted::allow(Call::kWrite);
  scripted::write_short_by(1);
  EXPECT_FALSE(linked().write_word(port_, 1, 0x2A, 0x1234, 50, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(reads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Write, ::testing::ValuesIn(cases_of(kFrames)),
                         LinkedCaseName());

// A byte write, byte for byte as each protocol frames it.
struct ByteWriteCase {
  servo_sim::Protocol protocol;
  const char* name;
  std::uint8_t id;
  std::uint8_t address;
  std::uint8_t value;
  Bytes acknowledgement;
  Bytes request;
};
void PrintTo(const ByteWriteCase& c, std::ostream* os) {
  *os << c.name;
}

const ByteWriteCase kByteWrites[] = {
    {kRs,
     "Servo4",
     4,
     0x24,
     0x01,
     acknowledgement(4),
     {0xFA, 0xAF, 0x04, 0x09, 0x24, 0x01, 0x01, 0x01, 0x28}},
    {kB3m,
     "Servo0",
     0,
     0x28,
     0x02,
     {0x05, 0x84, 0x00, 0x00, 0x89},
     {0x08, 0x04, 0x80, 0x00, 0x02, 0x28, 0x01, 0xB7}},
};

using ByteWrite = OverCases<ByteWriteCase>;

TEST_P(ByteWrite, SendsThePacketAndTakesTheAcknowledgement) {
  const ByteWriteCase& c = GetParam();
  answer_with(c.acknowledgement);
  EXPECT_TRUE(linked().write_byte(port_, c.id, c.address, c.value, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{c.request});
}

INSTANTIATE_TEST_SUITE_P(Libraries, ByteWrite, ::testing::ValuesIn(cases_of(kByteWrites)),
                         LinkedCaseName());

// Its fields in the order a row reads, not packed.
struct LengthCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  std::uint8_t address;
  std::int32_t length;
  bool sent;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

// RS limits a write's length to what one packet holds (177 bytes); B3M
// limits its end, which may not reach past address 247.
const LengthCase kLengths[] = {
    {kRs, "Nothing", 0x10, 0, false},
    {kRs, "OneByte", 0x10, 1, true},
    {kRs, "177Bytes", 0x10, 177, true},
    {kRs, "178Bytes", 0x10, 178, false},
    {kRs, "180Bytes", 0x10, 180, false},
    {kRs, "181Bytes", 0x10, 181, false},
    {kB3m, "7BytesAt240", 240, 7, true},
    {kB3m, "8BytesAt240", 240, 8, false},
    {kB3m, "247BytesAt0", 0, 247, true},
    {kB3m, "248BytesAt0", 0, 248, false},
    {kB3m, "NothingAt0", 0, 0, true},
    {kB3m, "NothingAt247", 247, 0, true},
    {kB3m, "NothingAt248", 248, 0, false},
    {kB3m, "NegativeAt0", 0, -1, false},
    {kB3m, "LongestLengthAt255", 255, INT_MAX, false},
    {kB3m, "ShortestLengthAt10", 10, INT_MIN, false},
};

using WriteLength = OverCases<LengthCase>;

TEST_P(WriteLength, IsLimitedBeforeAnythingIsSent) {
  const LengthCase& c = GetParam();
  const WriteFrames f = cases_of(kFrames).front();
  answer_with(f.acknowledgement(9));
  Bytes data(256);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  const bool ok = linked().write_block(port_, 9, c.address, data.data(), c.length, 100, &status_);
  EXPECT_EQ(ok, c.sent);
  if (!c.sent) {
    EXPECT_EQ(status_, LengthError);
    EXPECT_TRUE(scripted::events().empty());
    return;
  }
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{
                          f.request(9, c.address, Bytes(data.begin(), data.begin() + c.length))});
}

INSTANTIATE_TEST_SUITE_P(Libraries, WriteLength, ::testing::ValuesIn(cases_of(kLengths)),
                         LinkedCaseName());

// Its fields in the order a row reads, not packed.
struct AckCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Bytes reply;
  bool ok;
  std::uint16_t status;
};
void PrintTo(const AckCase& c, std::ostream* os) {
  *os << c.name;
}

// A write to servo 1 answered by `reply`: only the first check that fails is
// reported. RS checks the length before the ID; B3M the length, the ID, then
// the command (a read's order is different).
const AckCase kAcks[] = {
    {kRs, "ServoFlags", acknowledgement(1, 0x04), true, 0x0004},
    {kRs, "TenByteReply", return_packet(1, 0, 0x24, {1, 2}), false, LengthError},
    {kRs, "OtherId", acknowledgement(2), false, IdMismatch},
    // The length is checked before the ID here.
    {kRs, "OtherIdAndLength", return_packet(2, 0, 0x24, {1, 2}), false, LengthError},
    // 24 data bytes just fill the 32-byte buffer; 25 do not fit.
    {kRs, "24DataBytes", return_packet(1, 0, 0, Bytes(24, 0)), false, LengthError},
    {kRs, "25DataBytes", return_packet(1, 0, 0, Bytes(25, 0)), false, HeaderError},
    {kRs, "Nothing", Bytes{}, false, Timeout},
    {kB3m, "ServoStatus", reply_packet(0x04, 1, {}, 0x40), true, 0x0040},
    {kB3m, "LongerReply", reply_packet(0x04, 1, {0x00}), false, LengthError},
    {kB3m, "LongerReplyFromOtherId", reply_packet(0x04, 2, {0x00}), false, LengthError},
    {kB3m, "OtherId", reply_packet(0x04, 2), false, IdMismatch},
    {kB3m, "OtherIdAndCommand", reply_packet(0x03, 2), false, IdMismatch},
    {kB3m, "ReadAnswer", reply_packet(0x03, 1), false, HeaderError},
    {kB3m, "TooLongForTheBuffer", reply_packet(0x04, 1, Bytes(6, 0)), false, HeaderError},
    {kB3m, "Nothing", Bytes{}, false, Timeout},
};

using WriteAck = OverCases<AckCase>;

// Both the byte write and the word write.
TEST_P(WriteAck, Reports) {
  answer_with(GetParam().reply);
  for (const bool word : {false, true}) {
    SCOPED_TRACE(word ? "word" : "byte");
    status_ = 0xFFFF;
    EXPECT_EQ(word ? linked().write_word(port_, 1, 0x24, 0x1234, 50, &status_)
                   : linked().write_byte(port_, 1, 0x24, 0x01, 50, &status_),
              GetParam().ok);
    EXPECT_EQ(status_, GetParam().status);
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, WriteAck, ::testing::ValuesIn(cases_of(kAcks)),
                         LinkedCaseName());

}  // namespace
