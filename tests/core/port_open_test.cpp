// Opening and closing ports over the scripted line: the sequence of OS calls
// and their values, and that every failure leaves nothing behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "port_check.h"
#include "port_ops.h"
#include "registry.h"
#include "scripted_fixture.h"

using scripted::Call;
using scripted::Event;

namespace {

class PortOpen : public ScriptedLine {
 protected:
  static std::vector<Call> calls() {
    std::vector<Call> out;
    for (const Event& e : scripted::events()) out.push_back(e.call);
    return out;
  }
  static int live_ports() {
    int n = 0;
    for (ComPort* p : core::ComInfo) n += p != nullptr;
    return n;
  }
};

TEST_F(PortOpen, AppliesTheFixedLineSettingsTimeoutsAndPurge) {
  scripted::clear_events();
  ComPort* port = core::open_port("COM3", 115200);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(core::ComInfo[0], port);
  EXPECT_STREQ(port->name, "COM3");
  EXPECT_EQ(port->baud_rate, 115200);

  EXPECT_EQ(calls(), (std::vector<Call>{Call::kOpen, Call::kSetTimeouts, Call::kSetEventMask,
                                        Call::kSetLineSettings, Call::kPurge, Call::kLockInit,
                                        Call::kLockInit}));
  const std::vector<Event> e = scripted::events();
  EXPECT_EQ(e[0].name, "COM3");
  EXPECT_EQ(port->handle, e[0].handle);
  const plat::Timeouts& t = e[1].timeouts;
  EXPECT_EQ(t.read_interval | t.read_total_multiplier | t.read_total_constant |
                t.write_total_multiplier | t.write_total_constant,
            0u);
  EXPECT_EQ(e[2].mask, 0u);
  EXPECT_EQ(e[4].mask, 0x000Cu);
  EXPECT_EQ(e[5].lock, &port->packet_lock);
  EXPECT_EQ(e[6].lock, &port->transaction_lock);

  const plat::LineSettings& s = e[3].settings;
  EXPECT_EQ(s.baud_rate, 115200u);
  EXPECT_EQ(s.byte_size, 8);
  EXPECT_EQ(s.parity, 0);
  EXPECT_EQ(s.stop_bits, 0);
  EXPECT_TRUE(s.binary);
  EXPECT_TRUE(s.tx_continue_on_xoff);
  EXPECT_FALSE(s.parity_check || s.out_cts_flow || s.out_dsr_flow || s.dsr_sensitivity || s.out_x ||
               s.in_x || s.error_char_replace || s.null_strip || s.abort_on_error);
  EXPECT_EQ(s.dtr_control, 0);
  EXPECT_EQ(s.rts_control, 0);
  EXPECT_EQ(s.xon_lim, 512);
  EXPECT_EQ(s.xoff_lim, 512);
  EXPECT_EQ(s.xon_char, 0x11);
  EXPECT_EQ(s.xoff_char, 0x13);
  EXPECT_EQ(s.error_char, 0);
  EXPECT_EQ(s.evt_char, 0);
  EXPECT_EQ(s.eof_char, 0x03);
}

TEST_F(PortOpen, NullNameOpensNothing) {
  scripted::clear_events();
  EXPECT_EQ(core::open_port(nullptr, 9600), nullptr);
  EXPECT_TRUE(scripted::events().empty());
}

struct FailingStep {
  Call refused;
  bool device_was_opened;
};

class PortOpenFailure : public PortOpen, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(PortOpenFailure, IsUndoneWithoutTouchingTheLocks) {
  scripted::refuse(GetParam().refused);
  scripted::clear_events();
  EXPECT_EQ(core::open_port("COM3", 9600), nullptr);

  EXPECT_EQ(live_ports(), 0);
  EXPECT_EQ(scripted::open_devices(), 0);
  EXPECT_TRUE(scripted::events_of(Call::kLockInit).empty());
  EXPECT_TRUE(scripted::events_of(Call::kLockDelete).empty());
  const std::vector<Event> closes = scripted::events_of(Call::kClose);
  if (GetParam().device_was_opened) {
    // Every setting call is made, whichever of them is refused, then the
    // purge, and only then is the port undone.
    EXPECT_EQ(calls(), (std::vector<Call>{Call::kOpen, Call::kSetTimeouts, Call::kSetEventMask,
                                          Call::kSetLineSettings, Call::kPurge, Call::kPurge,
                                          Call::kClose}));
    ASSERT_EQ(closes.size(), 1u);
    // Both buffers purged when configured, then everything before the close.
    const std::vector<std::uint32_t> masks = purges();
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0], 0x000Cu);
    EXPECT_EQ(masks[1], 0x000Fu);
  } else {
    EXPECT_TRUE(closes.empty());
    EXPECT_TRUE(purges().empty());
  }

  // The slot is free again: the next open takes slot 0.
  scripted::allow(GetParam().refused);
  ComPort* port = core::open_port("COM3", 9600);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(core::ComInfo[0], port);
}

INSTANTIATE_TEST_SUITE_P(EachStep, PortOpenFailure,
                         ::testing::Values(FailingStep{Call::kOpen, false},
                                           FailingStep{Call::kSetTimeouts, true},
                                           FailingStep{Call::kSetEventMask, true},
                                           FailingStep{Call::kSetLineSettings, true}));

// The caller reads why an open failed in errno / GetLastError(): the error of
// the step that failed, even when the undo after it fails with errors of its
// own.
TEST_P(PortOpenFailure, LeavesTheFailedStepsErrorThroughAFailingUndo) {
  constexpr std::uint32_t kStepError = 1001;
  scripted::refuse(GetParam().refused, kStepError);
  scripted::refuse(Call::kPurge, 1002);
  scripted::refuse(Call::kClose, 1003);
  plat::set_last_error(0);
  EXPECT_EQ(core::open_port("COM3", 9600), nullptr);
  EXPECT_EQ(plat::last_error(), kStepError);
  EXPECT_EQ(scripted::open_devices(), 0);
  if (GetParam().device_was_opened) {
    EXPECT_EQ(scripted::events_of(Call::kClose).size(), 1u);
  }
}

TEST_F(PortOpen, SeveralRefusedSettingsLeaveTheFirstOnesError) {
  scripted::refuse(Call::kSetTimeouts, 1001);
  scripted::refuse(Call::kSetLineSettings, 1002);
  EXPECT_EQ(core::open_port("COM3", 9600), nullptr);
  EXPECT_EQ(plat::last_error(), 1001u);
  EXPECT_EQ(scripted::events_of(Call::kSetLineSettings).size(), 1u);
}

TEST_F(PortOpen, FailuresFoundWithoutTheOsLeaveAnErrorToo) {
  plat::set_last_error(0);
  EXPECT_EQ(core::open_port(nullptr, 9600), nullptr);
  EXPECT_EQ(plat::last_error(), plat::error_code(plat::CoreFailure::kInvalidArgument));

  for (int i = 0; i < core::kPortSlots; ++i) {
    ASSERT_NE(core::open_port(("COM" + std::to_string(i)).c_str(), 9600), nullptr) << i;
  }
  plat::set_last_error(0);
  EXPECT_EQ(core::open_port("COM999", 9600), nullptr);
  EXPECT_EQ(plat::last_error(), plat::error_code(plat::CoreFailure::kTooManyPorts));
}

TEST_F(PortOpen, ReopeningANameClosesTheEarlierRecordFirst) {
  ComPort* first = core::open_port("COM4", 9600);
  ASSERT_NE(first, nullptr);
  const plat::Handle first_handle = first->handle;
  scripted::clear_events();

  ComPort* second = core::open_port("COM4", 19200);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(live_ports(), 1);
  EXPECT_EQ(scripted::open_devices(), 1);
  const std::vector<Event> e = scripted::events();
  // The earlier device is purged and closed before the new one is opened.
  ASSERT_GE(e.size(), 5u);
  EXPECT_EQ(e[0].call, Call::kPurge);
  EXPECT_EQ(e[0].mask, 0x000Fu);
  EXPECT_EQ(e[1].call, Call::kClose);
  EXPECT_EQ(e[1].handle, first_handle);
  EXPECT_EQ(e[2].call, Call::kLockDelete);
  EXPECT_EQ(e[3].call, Call::kLockDelete);
  EXPECT_EQ(e[4].call, Call::kOpen);
  EXPECT_EQ(second->baud_rate, 19200);
}

TEST_F(PortOpen, NamesAreComparedExactlyCaseIncluded) {
  ASSERT_NE(core::open_port("COM5", 9600), nullptr);
  ASSERT_NE(core::open_port("com5", 9600), nullptr);
  EXPECT_EQ(live_ports(), 2);
}

TEST_F(PortOpen, LongNameIsOpenedWholeStoredCutAndNotFoundAgain) {
  const std::string name = "/dev/serial/by-id/usb-adapter-0123456789-if00";
  ASSERT_GT(name.size(), 30u);
  scripted::clear_events();
  ComPort* first = core::open_port(name.c_str(), 9600);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(scripted::events_of(Call::kOpen)[0].name, name);
  EXPECT_EQ(std::string(first->name), name.substr(0, 30));

  // The stored name no longer equals the full one, so the first record is not
  // replaced, and the device it holds exclusively cannot be opened again; the
  // device's refusal is what the caller reads.
  plat::set_last_error(0);
  EXPECT_EQ(core::open_port(name.c_str(), 9600), nullptr);
  EXPECT_EQ(plat::last_error(), scripted::kBusyError);
  EXPECT_EQ(core::ComInfo[0], first);
  EXPECT_EQ(live_ports(), 1);
  EXPECT_EQ(scripted::open_devices(), 1);
}

// Linux: the port table knows a device by its canonical path, whole, so a
// stable by-id name and the kernel's name are one port, and either replaces
// a port opened under the other.
TEST_F(PortOpen, LinuxNamesFindTheSamePortUnderEveryLinkToIt) {
  scripted::naming(scripted::Naming::kLinux);
  const std::string by_id = "/dev/serial/by-id/usb-adapter-0123456789-if00-port0";
  ASSERT_GT(by_id.size(), 30u);
  scripted::link(by_id, "/dev/ttyUSB0");

  scripted::clear_events();
  ComPort* first = core::open_port(by_id.c_str(), 9600);
  ASSERT_NE(first, nullptr);
  // The device is opened by the name given; the table keeps where it leads.
  EXPECT_EQ(scripted::events_of(Call::kOpen)[0].name, by_id);
  EXPECT_STREQ(first->name, "/dev/ttyUSB0");

  for (const std::string& name : {std::string("/dev/ttyUSB0"), by_id, by_id}) {
    SCOPED_TRACE(name);
    scripted::clear_events();
    ComPort* again = core::open_port(name.c_str(), 19200);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(scripted::events_of(Call::kClose).size(), 1u);
    EXPECT_EQ(live_ports(), 1);
    EXPECT_EQ(scripted::open_devices(), 1);
  }
}

TEST_F(PortOpen, LinuxNamesThatLeadNowhereAreKeptWhole) {
  scripted::naming(scripted::Naming::kLinux);
  const std::string name = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3.4.1:1.0-port0";
  ComPort* first = core::open_port(name.c_str(), 9600);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->name), name);
  EXPECT_NE(core::open_port(name.c_str(), 9600), nullptr);
  EXPECT_EQ(live_ports(), 1);
}

TEST_F(PortOpen, NameOfExactlyThirtyCharactersIsFoundAgain) {
  const std::string name(30, 'x');
  ComPort* first = core::open_port(name.c_str(), 9600);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::strlen(first->name), 30u);
  EXPECT_NE(core::open_port(name.c_str(), 9600), nullptr);
  EXPECT_EQ(live_ports(), 1);
}

TEST_F(PortOpen, The257thPortIsRefused) {
  for (int i = 0; i < core::kPortSlots; ++i) {
    ASSERT_NE(core::open_port(("COM" + std::to_string(i)).c_str(), 9600), nullptr) << i;
  }
  scripted::clear_events();
  EXPECT_EQ(core::open_port("COM999", 9600), nullptr);
  EXPECT_TRUE(scripted::events_of(Call::kOpen).empty());
  EXPECT_EQ(scripted::open_devices(), core::kPortSlots);

  // Freeing one slot makes room again, in that slot.
  ComPort* seventh = core::ComInfo[7];
  ASSERT_TRUE(core::close_port(seventh));
  ComPort* again = core::open_port("COM999", 9600);
  EXPECT_EQ(core::ComInfo[7], again);
}

TEST_F(PortOpen, CloseAnswersOnceForALivePortAndNeverDereferencesStrangers) {
  ComPort* port = core::open_port("COM6", 9600);
  ASSERT_NE(port, nullptr);
  scripted::clear_events();
  EXPECT_TRUE(core::close_port(port));
  EXPECT_EQ(purges(), (std::vector<std::uint32_t>{0x000F}));
  EXPECT_EQ(scripted::events_of(Call::kClose).size(), 1u);
  EXPECT_EQ(scripted::events_of(Call::kLockDelete).size(), 2u);

  scripted::clear_events();
  EXPECT_FALSE(core::close_port(port));
  EXPECT_FALSE(core::close_port(nullptr));
  // An address that never came from open is only compared, never read.
  auto* stranger =
      reinterpret_cast<ComPort*>(std::uintptr_t{0x10});  // NOLINT(performance-no-int-to-ptr)
  EXPECT_FALSE(core::close_port(stranger));
  EXPECT_TRUE(scripted::events().empty());
}

TEST_F(PortOpen, DetachClosesEveryLivePortInSlotOrder) {
  std::vector<plat::Handle> handles;
  for (const char* name : {"COM1", "COM2", "COM3"}) {
    ComPort* p = core::open_port(name, 9600);
    ASSERT_NE(p, nullptr);
    handles.push_back(p->handle);
  }
  scripted::clear_events();
  core::detach();

  std::vector<plat::Handle> closed;
  for (const Event& e : scripted::events_of(Call::kClose)) closed.push_back(e.handle);
  EXPECT_EQ(closed, handles);
  EXPECT_EQ(scripted::open_devices(), 0);
  EXPECT_EQ(live_ports(), 0);
  // Two port locks per record, then the registry lock.
  EXPECT_EQ(scripted::events_of(Call::kLockDelete).size(), 7u);
}

// At process exit other threads may still be inside calls: the devices are
// given back, but no record is freed and no lock deleted, and the unload that
// follows leaves them alone too.
TEST_F(PortOpen, DetachAtExitReleasesDevicesAndKeepsRecordsAndLocks) {
  std::vector<ComPort*> ports;
  for (const char* name : {"COM1", "COM2"}) {
    ports.push_back(core::open_port(name, 9600));
    ASSERT_NE(ports.back(), nullptr);
  }
  scripted::clear_events();
  core::detach_at_exit();
  std::vector<plat::Handle> released;
  for (const Event& e : scripted::events()) {
    EXPECT_EQ(e.call, Call::kReleaseAtExit);
    released.push_back(e.handle);
  }
  EXPECT_EQ(released, (std::vector<plat::Handle>{ports[0]->handle, ports[1]->handle}));
  EXPECT_EQ(live_ports(), 2);

  scripted::clear_events();
  core::detach();
  EXPECT_TRUE(scripted::events().empty());

  // A thread still running may close its port; the record is still whole.
  for (ComPort* p : ports) EXPECT_TRUE(core::close_port(p));
}

// A child made by fork() shares the devices its parent opened: its close
// and its exit give nothing back, they only drop its own hold. The port's
// locks are left alone: a thread of the parent may have held them.
TEST_F(PortOpen, AForkedChildNeitherPurgesNorReleasesItsParentsDevice) {
  ComPort* kept = core::open_port("COM1", 9600);
  ComPort* closed = core::open_port("COM2", 9600);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(closed, nullptr);
  const plat::Handle closed_handle = closed->handle;
  scripted::clear_events();
  scripted::forked_child(true);
  EXPECT_TRUE(core::close_port(closed));
  core::detach_at_exit();
  EXPECT_EQ(calls(), (std::vector<Call>{Call::kClose}));
  EXPECT_EQ(scripted::events_of(Call::kClose).at(0).handle, closed_handle);
  scripted::forked_child(false);
}

// The fork handlers, around a real fork(): the child starts with a fresh
// registry lock, and every port it inherited refuses at once what would take
// its locks; the parent goes on with the lock released.
TEST_F(PortOpen, AForkedChildsInheritedPortsRefuseAtOnce) {
  ComPort* port = core::open_port("COM1", 9600);
  ASSERT_NE(port, nullptr);
  core::before_fork();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    scripted::clear_events();
    core::after_fork_in_child();
    int failed = 0;
    const auto check = [&failed](bool ok) { failed = failed * 2 + (ok ? 0 : 1); };
    check(calls() == std::vector<Call>{Call::kLockInit});
    check(!plat::opened_by_this_process(port->handle));
    std::uint16_t status = 0;
    core::Status word(&status);
    check(!core::check_port(port, word) && status == core::kPortError);
    scripted::clear_events();
    check(!core::change_baud_rate(port, 115200) && scripted::events().empty());
    check(core::close_port(port));
    ComPort* again = core::open_port("COM1", 9600);
    check(again != nullptr);
    _exit(failed);
  }
  core::after_fork_in_parent();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  // One bit per check, the first check the highest.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(plat::opened_by_this_process(port->handle));
  // The registry lock is free here: another thread can open and close.
  std::thread other([] {
    ComPort* p = core::open_port("COM2", 9600);
    EXPECT_NE(p, nullptr);
    EXPECT_TRUE(core::close_port(p));
  });
  other.join();
  EXPECT_TRUE(core::close_port(port));
}

TEST_F(PortOpen, AttachAndDetachEachRunOnce) {
  scripted::clear_events();
  core::attach();  // already attached by the fixture
  EXPECT_TRUE(scripted::events_of(Call::kLockInit).empty());
  core::detach();
  core::detach();
  EXPECT_EQ(scripted::events_of(Call::kLockDelete).size(), 1u);
}

}  // namespace
