// Baud-rate changes, the liveness query and the clock over the scripted line.
#include "clock.h"
#include "port_ops.h"
#include "scripted_fixture.h"

using scripted::Call;

namespace {

// Starts each test with a port open at 9600 and the event log emptied, so the events a test sees
// come from its own calls and not from the opening.
class OpenPort : public ScriptedLine {
 protected:
  void SetUp() override {
    ScriptedLine::SetUp();
    port_ = core::open_port("COM7", 9600);
    ASSERT_NE(port_, nullptr);
    scripted::clear_events();
  }
  ComPort* port_ = nullptr;
};

TEST_F(OpenPort, BaudRateChangeKeepsEveryOtherSetting) {
  EXPECT_TRUE(core::change_baud_rate(port_, 1000000));
  EXPECT_EQ(port_->baud_rate, 1000000);
  // The same purge mask that opening a port uses when it configures the line.
  EXPECT_EQ(purges(), (std::vector<std::uint32_t>{0x000C}));
  const auto sets = scripted::events_of(Call::kSetLineSettings);
  ASSERT_EQ(sets.size(), 1u);
  // The expected settings are the ones the core read, with only the rate replaced. Comparing the
  // whole struct then catches a change to any other field.
  plat::LineSettings expected = scripted::events_of(Call::kGetLineSettings)[0].settings;
  EXPECT_EQ(expected.baud_rate, 9600u);
  EXPECT_EQ(sets[0].settings.baud_rate, 1000000u);
  expected.baud_rate = 1000000;
  EXPECT_TRUE(sets[0].settings == expected);
}

// The settings go back as they were read, with only the rate changed: fields
// the core never names (a DCB's reserved ones) too, not rebuilt as zero.
TEST_F(OpenPort, BaudRateChangeKeepsWhatNoSettingNames) {
  constexpr std::uint64_t kReserved = 0xA5C3'0F1E'7788'9966;
  scripted::set_reserved_settings(port_->handle, kReserved);
  EXPECT_TRUE(core::change_baud_rate(port_, 57600));
  const auto sets = scripted::events_of(Call::kSetLineSettings);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].reserved, kReserved);
}

TEST_F(OpenPort, RefusedBaudRateIsStillStored) {
  scripted::refuse(Call::kSetLineSettings);
  EXPECT_FALSE(core::change_baud_rate(port_, 0));
  // The record keeps the rate that was asked for, here 0 in place of 9600, so after a refusal
  // baud_rate does not tell what the line runs at.
  EXPECT_EQ(port_->baud_rate, 0);
}

TEST_F(OpenPort, FailedSettingsQueryAppliesNothing) {
  scripted::refuse(Call::kGetLineSettings);
  EXPECT_FALSE(core::change_baud_rate(port_, 57600));
  EXPECT_TRUE(scripted::events_of(Call::kSetLineSettings).empty());
  // The new rate is stored even though the settings could not be read and nothing was applied.
  EXPECT_EQ(port_->baud_rate, 57600);
}

TEST_F(OpenPort, BaudRateChangeRefusesPortsThatAreNotOpen) {
  EXPECT_FALSE(core::change_baud_rate(nullptr, 9600));
  // Only a copy gets the invalid handle, so the fixture's own port stays whole.
  ComPort closed = *port_;
  closed.handle = plat::kInvalidHandle;
  EXPECT_FALSE(core::change_baud_rate(&closed, 9600));
  // Both refusals come before any call to the line, the purge included.
  EXPECT_TRUE(scripted::events().empty());
}

TEST_F(OpenPort, LivenessFollowsTheSettingsQuery) {
  EXPECT_TRUE(core::port_active(port_));
  scripted::refuse(Call::kGetLineSettings);
  EXPECT_FALSE(core::port_active(port_));
  EXPECT_FALSE(core::port_active(nullptr));
}

TEST_F(ScriptedLine, ClockIsTheCounterInMilliseconds) {
  const double before = core::clock_ms();
  // The quarter millisecond is exact in binary and shows that the clock does not cut to whole
  // milliseconds.
  scripted::advance(1500.25);
  EXPECT_DOUBLE_EQ(core::clock_ms() - before, 1500.25);
}

}  // namespace
