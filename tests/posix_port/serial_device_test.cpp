// The POSIX platform on real pseudo-terminals: exclusive opens, a raw line and
// arbitrary baud rates.
#include <gtest/gtest.h>

#include "platform.h"
#include "pseudo_terminal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The far end of the line is pty_ and the device under test is handle_, opened by path through
// plat on a fresh pseudo-terminal for each test. Bytes sent on one side are checked on the other,
// so a test sees what the line settings, the read timeout and the purge did to them. In the
// set_timeouts calls the third value limits a whole read in milliseconds, and it must be set
// before the read it is meant for.
class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_TRUE(plat::open_device(pty_.path().c_str(), &handle_));
  }
  void TearDown() override {
    // A test that closes the device itself must put kInvalidHandle back, or this would close the
    // same handle twice.
    if (handle_ != plat::kInvalidHandle) plat::close_device(handle_);
  }
  Pty pty_;
  plat::Handle handle_ = plat::kInvalidHandle;
};

TEST_F(Device, IsHeldExclusivelyUntilClosed) {
  plat::Handle second = plat::kInvalidHandle;
  // The same path opens again below once the first handle is closed, so this refusal comes from
  // the hold and not from the path.
  EXPECT_FALSE(plat::open_device(pty_.path().c_str(), &second));
  ASSERT_TRUE(plat::close_device(handle_));
  handle_ = plat::kInvalidHandle;
  ASSERT_TRUE(plat::open_device(pty_.path().c_str(), &second));
  plat::close_device(second);
}

TEST(DeviceOpen, FailsForMissingDevicesAndNonTerminals) {
  plat::Handle h = plat::kInvalidHandle;
  EXPECT_FALSE(plat::open_device("/dev/does-not-exist", &h));
  // This path exists and can be opened, so the refusal has to come from its not being a terminal.
  EXPECT_FALSE(plat::open_device("/dev/null", &h));
  EXPECT_EQ(h, plat::kInvalidHandle);
}

TEST_F(Device, LineIsRawBothWays) {
  plat::LineSettings s{};
  s.baud_rate = 115200;
  s.byte_size = 8;
  s.binary = true;
  s.tx_continue_on_xoff = true;
  // These three control characters are also among the bytes sent below: naming them in the
  // settings must not make the line act on them.
  s.xon_char = 0x11;
  s.xoff_char = 0x13;
  s.eof_char = 0x03;
  ASSERT_TRUE(plat::set_line_settings(handle_, s));
  ASSERT_TRUE(plat::set_timeouts(handle_, {0, 0, 500, 0, 0}));

  // Bytes that a cooked line would translate, swallow or act on.
  const Bytes special = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x04, 0x7F, 0x00, 0xFF, 0x1A};
  pty_.send(special);
  std::uint8_t in[16] = {};
  std::uint32_t got = 0;
  ASSERT_TRUE(plat::read(handle_, in, static_cast<std::uint32_t>(special.size()), &got));
  EXPECT_EQ(Bytes(in, in + got), special);
  // Nothing echoed back to the far end.
  EXPECT_TRUE(pty_.receive(50).empty());

  std::uint32_t written = 0;
  ASSERT_TRUE(
      plat::write(handle_, special.data(), static_cast<std::uint32_t>(special.size()), &written));
  EXPECT_EQ(written, special.size());
  EXPECT_EQ(pty_.receive(500), special);
}

TEST_F(Device, AnyBaudRateIsSetAndReadBack) {
  plat::LineSettings s{};
  s.byte_size = 8;
  // 1250000 has no B constant in Linux's termios, so a platform limited to the standard speeds
  // would fail here.
  for (const std::uint32_t rate : {9600u, 115200u, 1000000u, 1250000u, 1500000u, 3000000u}) {
    s.baud_rate = rate;
    ASSERT_TRUE(plat::set_line_settings(handle_, s)) << rate;
    plat::LineSettings back;
    ASSERT_TRUE(plat::get_line_settings(handle_, &back));
    EXPECT_EQ(back.baud_rate, rate);
    EXPECT_EQ(back.byte_size, 8);
    EXPECT_EQ(back.parity, 0);
    EXPECT_EQ(back.stop_bits, 0);
  }
}

TEST_F(Device, RatesThatAreNoSpeedAreRefused) {
  plat::LineSettings s{};
  s.byte_size = 8;
  for (const std::int32_t rate : {0, -9600}) {
    // The cast turns -9600 into 4294957696, so a negative rate reaches the platform as a huge
    // unsigned one.
    s.baud_rate = static_cast<std::uint32_t>(rate);
    EXPECT_FALSE(plat::set_line_settings(handle_, s)) << rate;
  }
}

TEST_F(Device, PurgeDropsInputThatAlreadyArrived) {
  ASSERT_TRUE(plat::set_timeouts(handle_, {0, 0, 100, 0, 0}));
  pty_.send({1, 2, 3});
  // The pause lets the three bytes arrive, so the purge meets input that is waiting rather than in
  // transit.
  usleep(20000);
  ASSERT_TRUE(plat::purge(handle_, 0x000A));
  pty_.send({4});
  std::uint8_t in[4] = {};
  std::uint32_t got = 0;
  // Asks for four bytes so that any survivor of the purge would show up before the 4; with only
  // one there, the read ends at its 100 ms limit.
  ASSERT_TRUE(plat::read(handle_, in, 4, &got));
  EXPECT_EQ(Bytes(in, in + got), Bytes{4});
}

// A read may take more from the device than it was asked for; what it holds
// back is still input, which every purge of the input drops and any other
// purge leaves for the next read.
TEST_F(Device, PurgeTreatsInputAlreadyTakenFromTheDeviceAsInput) {
  struct Case {
    std::uint32_t mask;
    bool drops_input;
  };
  // The masks that drop input are those with bit 0x0008 set, alone or with others: 0x000A is
  // 0x0008 plus 0x0002.
  const Case cases[] = {{0x0008, true},  {0x000A, true},  {0x000C, true}, {0x000F, true},
                        {0x0004, false}, {0x0002, false}, {0x0001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    pty_.send({1, 2, 3, 4, 5, 6});
    std::uint8_t in[8] = {};
    std::uint32_t got = 0;
    ASSERT_TRUE(plat::set_timeouts(handle_, {0, 0, 1000, 0, 0}));
    // Takes 2 of the 6 bytes. The other four may sit in the device or already be held back by the
    // platform, and the purge must treat both alike.
    ASSERT_TRUE(plat::read(handle_, in, 2, &got));
    ASSERT_EQ(got, 2u);
    ASSERT_TRUE(plat::purge(handle_, c.mask));
    ASSERT_TRUE(plat::set_timeouts(handle_, {0, 0, 50, 0, 0}));
    // Either the purge or this read removes 3 to 6, so the next case starts with no input left
    // over.
    ASSERT_TRUE(plat::read(handle_, in, 4, &got));
    EXPECT_EQ(Bytes(in, in + got), c.drops_input ? Bytes{} : (Bytes{3, 4, 5, 6}));
  }
}

TEST_F(Device, SettingsQueryFailsOnceTheFarEndHasGone) {
  plat::LineSettings s;
  EXPECT_TRUE(plat::get_line_settings(handle_, &s));
  // The handle stays open on this side; only the far end goes, and the query must notice that.
  pty_.close_master();
  EXPECT_FALSE(plat::get_line_settings(handle_, &s));
  EXPECT_FALSE(plat::get_line_settings(plat::kInvalidHandle, &s));
}

}  // namespace
