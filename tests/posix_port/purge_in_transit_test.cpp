// The purge before every send drops bytes the far end has already sent, even
// those still on their way through the terminal layer: a late reply written
// just before the purge must never be read as the answer to the next
// request. A driver that reports no input yet (FIONREAD 0) can still hold
// such bytes, so the purge cannot skip its flush on that answer; many rounds
// make the race visible where it would otherwise hide.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform.h"
#include "pseudo_terminal.h"

namespace {

TEST(PurgeBeforeSend, DropsBytesStillInTransit) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  plat::Handle h = plat::kInvalidHandle;
  ASSERT_TRUE(plat::open_device(pty.path().c_str(), &h));
  ASSERT_TRUE(plat::set_timeouts(h, {0, 0, 2, 0, 0}));
  int kept = 0;
  for (int round = 0; round < 300; ++round) {
    pty.send({0xFD, 0xDF, 0x01});
    ASSERT_TRUE(plat::purge(h, round % 2 ? 0x000A : 0x0008));  // RS and B3M sends
    std::uint8_t in[3];
    std::uint32_t got = 0;
    ASSERT_TRUE(plat::read(h, in, sizeof in, &got));
    if (got != 0) ++kept;
  }
  EXPECT_EQ(kept, 0) << "rounds in which bytes sent before the purge were read after it";
  plat::close_device(h);
}

}  // namespace
