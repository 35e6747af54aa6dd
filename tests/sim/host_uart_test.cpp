// What the host's receiver reads of the line: a lone reply at its rate
// unchanged and on time, overlapping or mismatched replies garbled.
#include "host_uart.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using servo_sim::HostUart;
using servo_sim::read_all;
using servo_sim::Transmission;
using Bytes = std::vector<std::uint8_t>;

constexpr double kBitNs = 1e9 / 115200;

Bytes every_byte() {
  Bytes bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

TEST(SimHostUart, ReadsALoneTransmissionAtItsRateUnchanged) {
  EXPECT_EQ(read_all({{0, kBitNs, every_byte()}}, kBitNs), every_byte());
  // One after the other, with idle line between or none.
  EXPECT_EQ(read_all({{0, kBitNs, {0xFD, 0xDF}},
                      {20 * kBitNs, kBitNs, {0x01}},
                      {35 * kBitNs, kBitNs, {0x00, 0xFF}}},
                     kBitNs),
            (Bytes{0xFD, 0xDF, 0x01, 0x00, 0xFF}));
}

TEST(SimHostUart, HandsEachByteOverAtTheEndOfItsStopBit) {
  HostUart uart;
  uart.add({1000, kBitNs, {0x11, 0x22, 0x33}, true});
  EXPECT_TRUE(uart.take(1000 + 10 * kBitNs - 1, kBitNs).bytes.empty());
  ASSERT_TRUE(uart.next_event(kBitNs).has_value());
  EXPECT_DOUBLE_EQ(*uart.next_event(kBitNs), 1000 + 10 * kBitNs);
  EXPECT_EQ(uart.take(1000 + 20 * kBitNs, kBitNs).bytes, (Bytes{0x11, 0x22}));
  const HostUart::Taken last = uart.take(1000 + 30 * kBitNs, kBitNs);
  EXPECT_EQ(last.bytes, Bytes{0x33});
  ASSERT_EQ(last.replies_done.size(), 1u);
  EXPECT_EQ(last.replies_done[0], (Bytes{0x11, 0x22, 0x33}));
  EXPECT_FALSE(uart.next_event(kBitNs).has_value());
}

TEST(SimHostUart, TwoSendersOutOfStepGarbleEveryByteWithAOneBit) {
  // The same reply from two servos, the second a fraction of a bit behind.
  const Bytes bytes = every_byte();
  // Less than half a bit behind, the receiver's mid-bit samples would not see it.
  for (double lag : {0.6, 0.9}) {
    const Bytes read = read_all({{0, kBitNs, bytes}, {lag * kBitNs, kBitNs, bytes}}, kBitNs);
    ASSERT_FALSE(read.empty());
    // The first byte already differs wherever it had a one bit.
    for (std::size_t b = 1; b < 256; ++b) {
      const Bytes one{static_cast<std::uint8_t>(b)};
      EXPECT_NE(read_all({{0, kBitNs, one}, {lag * kBitNs, kBitNs, one}}, kBitNs), one)
          << "byte " << b << ", lag " << lag;
    }
  }
}

TEST(SimHostUart, AnotherRateReadsAsGarbage) {
  const Bytes reply{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};
  for (double rate : {9600.0, 57600.0, 1000000.0}) {
    const Bytes read = read_all({{0, 1e9 / rate, reply}}, kBitNs);
    EXPECT_NE(read, reply) << rate;
  }
  // Within a UART's tolerance the bytes survive.
  EXPECT_EQ(read_all({{0, kBitNs * 1.02, reply}}, kBitNs), reply);
}

}  // namespace
