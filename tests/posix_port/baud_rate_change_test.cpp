// A baud-rate change on a real pseudo-terminal changes the rate and nothing
// else: the terminal settings go back exactly as they were read, including
// those the library never sets. The rate the driver applied is read back
// after it is set; a pseudo-terminal applies any rate, so none fails there.
#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>

#include "platform.h"
#include "port_ops.h"
#include "pseudo_terminal.h"
#include "registry.h"

namespace {

TEST(BaudRateChange, LeavesEveryOtherTerminalSettingAsItWasRead) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  core::attach();
  ComPort* port = core::open_port(pty.path().c_str(), 9600);
  ASSERT_NE(port, nullptr);

  // Settings the open does not make, changed behind the library's back (the
  // master reaches the terminal's settings): a rebuild of the settings would
  // undo them.
  termios t;
  ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
  t.c_iflag |= ICRNL;
  t.c_oflag |= OPOST;
  t.c_cc[VINTR] = 0x42;
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &t), 0);
  termios before;
  ASSERT_EQ(tcgetattr(pty.master(), &before), 0);

  EXPECT_TRUE(core::change_baud_rate(port, 115200));
  termios after;
  ASSERT_EQ(tcgetattr(pty.master(), &after), 0);
  plat::LineSettings line;
  ASSERT_TRUE(plat::get_line_settings(port->handle, &line));
  EXPECT_EQ(line.baud_rate, 115200u);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag & ~static_cast<tcflag_t>(CBAUD | CIBAUD),
            before.c_cflag & ~static_cast<tcflag_t>(CBAUD | CIBAUD));
  EXPECT_EQ(after.c_cc[VINTR], 0x42);
  for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << i;

  EXPECT_TRUE(core::close_port(port));
  core::detach();
}

TEST(BaudRateReadBack, PassesEveryRateAPseudoTerminalApplies) {
  core::attach();
  for (const std::int32_t rate : {1, 300, 9600, 115200, 1000000, 3000000, 12000000}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ComPort* port = core::open_port(pty.path().c_str(), rate);
    ASSERT_NE(port, nullptr) << rate << " baud, errno " << errno;
    plat::LineSettings line;
    ASSERT_TRUE(plat::get_line_settings(port->handle, &line));
    EXPECT_EQ(line.baud_rate, static_cast<std::uint32_t>(rate));
    EXPECT_TRUE(core::change_baud_rate(port, rate + rate / 2 + 1))
        << rate << " baud, errno " << errno;
    EXPECT_TRUE(core::close_port(port));
  }
  core::detach();
}

}  // namespace
