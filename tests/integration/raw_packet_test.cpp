// Raw command and reply packets: a host composing its own commands gets the
// servo's reply byte for byte.
#include <cstdint>
#include <ostream>
#include <vector>

#include "bus_test.h"

namespace {

// Its fields in the order a row reads, not packed.
struct RawCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  // Servo 1's word `read_data` at `read_address`, read by the command
  // `read_command` with `read_payload`, comes back as `read_reply`.
  std::uint8_t read_command;
  std::uint8_t read_address;
  Bytes read_data;
  Bytes read_payload;
  Bytes read_reply;
  // Whether a raw send clears the caller's word (RS) or keeps what its
  // caller had in it (B3M).
  bool send_clears_word;
  // Servo 3's memory at `write_address` becomes `written` by the command
  // `write_command` with `write_payload`, acknowledged by a reply of
  // `acknowledgement_size` bytes that starts with `acknowledgement`.
  std::uint8_t write_command;
  Bytes write_payload;
  std::uint8_t write_address;
  Bytes written;
  std::int32_t acknowledgement_size;
  Bytes acknowledgement;
  // A read of `long_length` bytes at `long_address` whose reply does not fit
  // a buffer of `long_buffer` bytes: only the first `long_received` are read.
  std::uint8_t long_address;
  std::uint8_t long_length;
  Bytes long_payload;
  std::int32_t long_buffer;
  std::int32_t long_received;
};
void PrintTo(const RawCase& c, std::ostream* os) {
  *os << c.name;
}

const RawCase kCases[] = {
    // The acknowledgement: 18 bytes of the servo's state from address 42.
    // 28 bytes announced, 27 of room: only the header is read, and the 22
    // bytes left behind would read as a malformed header.
    {kRs,
     "FlagBytes",
     0x0F,
     0x2A,
     {0x34, 0x12},
     {0x2A, 0x02, 0x00},
     {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E},
     true,
     0x09,
     {0x1E, 0x02, 0x01, 0xAA, 0x55},
     0x1E,
     {0xAA, 0x55},
     26,
     {0xFD, 0xDF, 0x03, 0x00, 42, 18, 0x01},
     0x00,
     20,
     {0x00, 20, 0x00},
     27,
     6},
    // The write's payload is the data, then the address, then the number of
    // servos. A 7-byte reply, 6 bytes of room: only the size byte is read,
    // and the 6 bytes left behind would read as a reply of 131 bytes.
    {kB3m,
     "Commands",
     0x03,
     0x2C,
     {0x10, 0x27},
     {0x2C, 0x02},
     {0x07, 0x83, 0x00, 0x01, 0x10, 0x27, 0xC2},
     false,
     0x04,
     {0x02, 0x28, 0x01},
     0x28,
     {0x02},
     5,
     {0x05, 0x84, 0x00, 0x03, 0x8C},
     0x2C,
     2,
     {0x2C, 0x02},
     6,
     1},
};

using RawPacket = BusOverCases<RawCase>;

TEST_P(RawPacket, ReadCommandBringsBackTheReply) {
  const RawCase& c = GetParam();
  bus_.set_memory(1, c.read_address, c.read_data);
  status_ = 0x1234;
  EXPECT_TRUE(linked().tx_packet(port_, 1, c.read_command, c.read_payload.data(),
                                 static_cast<std::int32_t>(c.read_payload.size()), &status_));
  EXPECT_EQ(status_, c.send_clears_word ? 0 : 0x1234);

  std::uint8_t buffer[32];
  std::int32_t received = -1;
  status_ = 0xFFFF;
  EXPECT_TRUE(linked().rx_packet(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  ASSERT_EQ(received, static_cast<std::int32_t>(c.read_reply.size()));
  EXPECT_EQ(Bytes(buffer, buffer + received), c.read_reply);
}

TEST_P(RawPacket, WriteCommandChangesTheServoAndIsAcknowledged) {
  const RawCase& c = GetParam();
  EXPECT_TRUE(linked().tx_packet(port_, 3, c.write_command, c.write_payload.data(),
                                 static_cast<std::int32_t>(c.write_payload.size()), &status_));

  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_TRUE(linked().rx_packet(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  ASSERT_EQ(received, c.acknowledgement_size);
  EXPECT_EQ(Bytes(buffer, buffer + c.acknowledgement.size()), c.acknowledgement);
  EXPECT_EQ(bus_.memory(3, c.write_address, c.written.size()), c.written);
}

TEST_P(RawPacket, ReplyTooLongForTheBufferIsRefusedAndDroppedByTheNextSend) {
  const RawCase& c = GetParam();
  bus_.set_memory(1, c.long_address, pattern(1, c.long_length));
  ASSERT_TRUE(linked().tx_packet(port_, 1, c.read_command, c.long_payload.data(),
                                 static_cast<std::int32_t>(c.long_payload.size()), &status_));

  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_FALSE(linked().rx_packet(port_, buffer, c.long_buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, HeaderError);
  EXPECT_EQ(received, c.long_received);

  // What was left behind is dropped before the next request goes out.
  std::uint8_t destination[32];
  status_ = 0xFFFF;
  EXPECT_TRUE(linked().read_block(port_, 1, c.long_address, destination, c.long_length, kBudgetMs,
                                  &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(destination, destination + c.long_length), pattern(1, c.long_length));
}

TEST_P(RawPacket, ReceiveWithNothingComingWaitsOutItsBudget) {
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  bool ok = true;
  const double elapsed = elapsed_ms(
      [&] {
        return linked().rx_packet(port_, buffer, sizeof buffer, &received, kShortBudgetMs,
                                  &status_);
      },
      ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 0);
  expect_waited_out(elapsed, kShortBudgetMs);
}

INSTANTIATE_TEST_SUITE_P(Libraries, RawPacket, ::testing::ValuesIn(cases_of(kCases)),
                         LinkedCaseName());

}  // namespace
