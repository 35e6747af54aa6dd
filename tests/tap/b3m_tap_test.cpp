// A B3M host on the Linux library through servo-tap: its word read traced
// byte for byte, with the same result as without the tap.
#include <gtest/gtest.h>

#include <string>

#include "dunmere.h"
#include "servo_sim/bus.h"
#include "tap_process.h"

namespace tap_test {
namespace {

// The defaults stand for a failed read: if the port never opens, `ok` stays false and the zeros in
// the other fields mean nothing.
struct WordRead {
  bool ok = false;
  std::uint16_t status = 0;
  std::uint8_t data[2] = {};
};

// Opens and closes its own port on each call, so the direct read has let go of the device before
// the tap is started on it.
WordRead read_word(const std::string& device) {
  WordRead r;
  ComPort* port = B3M_OpenPort(device.c_str(), 1500000);
  if (port == nullptr) return r;
  r.ok = B3M_ReadWordData(port, 0, 0x2C, r.data, 100, &r.status);
  B3M_ClosePort(port);
  return r;
}

TEST(B3mTap, AWordReadIsTracedByteForByteAndGivesTheHostWhatItGetsWithoutTheTap) {
  servo_sim::Bus bus(servo_sim::Protocol::kB3m);
  bus.add_servo(0);
  // Two different bytes, so a swapped pair would show.
  bus.set_memory(0, 0x2C, {0x10, 0x27});
  bus.start();
  const WordRead direct = read_word(bus.device_path());
  // Without this, two failed reads would compare equal below, zeros against zeros.
  ASSERT_TRUE(direct.ok);
  TapProcess tap({"--device", bus.device_path(), "--protocol", "b3m"});
  const std::string host = tap.first_line();
  ASSERT_FALSE(host.empty()) << tap.errors();
  const WordRead tapped = read_word(host);
  EXPECT_TRUE(tapped.ok);
  EXPECT_EQ(tapped.status, direct.status);
  EXPECT_EQ(tapped.data[0], direct.data[0]);
  EXPECT_EQ(tapped.data[1], direct.data[1]);
  ASSERT_EQ(tap.end(), 0) << tap.errors();
  const std::string& out = tap.output();
  EXPECT_NE(out.find("host  line set to 1500000 baud"), std::string::npos) << out;
  // The checksum is the low byte of the sum before it: 07+03+80+00+2C+02 = B8.
  EXPECT_NE(out.find("host  07 03 80 00 2C 02 B8  B3M command: size 7, command 0x03 (read), "
                     "option 0x80, ID 0, address 0x2C, length 2, checksum 0xB8 good"),
            std::string::npos)
      << out;
  // The match stops before the reply time, which varies from run to run.
  EXPECT_NE(out.find("bus   07 83 00 00 10 27 C1  B3M reply: size 7, command 0x83 (read reply), "
                     "status 0x00, ID 0, data 10 27, checksum 0xC1 good, reply after "),
            std::string::npos)
      << out;
  bus.stop();
}

}  // namespace
}  // namespace tap_test
