// The Linux port listing, against a small sysfs tree made for it and
// against this machine's own.
#include "port_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "natural_order.h"

namespace fs = std::filesystem;

namespace {

// A copy of the tree in tests/ports/fake_root (links kept as links), so that
// a test may lock its device nodes without disturbing another test's.
class FakeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("fake-root-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::copy(FAKE_ROOT, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void TearDown() override { fs::remove_all(root_); }

  const ports::PortInfo* find(const std::vector<ports::PortInfo>& list, const std::string& device) {
    for (const auto& p : list) {
      if (p.device == device) return &p;
    }
    ADD_FAILURE() << device << " is not listed";
    return nullptr;
  }

  fs::path root_;
};

TEST_F(FakeTree, ListsHardwarePortsOnlyInNaturalOrder) {
  // Not the consoles, ptmx, the pseudo-terminal or the 8250 port without a UART.
  std::vector<std::string> devices;
  for (const auto& p : ports::list_ports_under(root_)) devices.push_back(p.device);
  EXPECT_EQ(devices, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS10", "/dev/ttyUSB0"}));
}

TEST_F(FakeTree, UsbAdapterHasItsDeviceDetails) {
  const auto list = ports::list_ports_under(root_);
  const auto* usb = find(list, "/dev/ttyUSB0");
  ASSERT_NE(usb, nullptr);
  EXPECT_EQ(usb->stable_name,
            "/dev/serial/by-id/usb-Example_Adapters_USB_Serial_Cable_EX123456-if00-port0");
  EXPECT_EQ(usb->usb_id, "1a2b:3c4d");  // the tree's product ID is upper case
  EXPECT_EQ(usb->manufacturer, "Example Adapters");
  EXPECT_EQ(usb->product, "USB Serial Cable");
  EXPECT_EQ(usb->serial_number, "EX123456");
  EXPECT_EQ(usb->driver, "usbserial_generic");
  EXPECT_EQ(usb->latency_timer_ms, 16);
  EXPECT_TRUE(usb->openable);
  EXPECT_EQ(usb->problem, "");
}

TEST_F(FakeTree, LatencyTimerAsTheDriverShowsItAndNoneWhereItShowsNone) {
  const fs::path setting = root_ / "sys/class/tty/ttyUSB0/device/latency_timer";
  const struct {
    const char* text;
    int ms;
  } cases[] = {{"1\n", 1}, {"0", 0}, {"255\n", 255}, {"fast", -1}, {"", -1}, {"1234", -1}};
  for (const auto& c : cases) {
    {
      std::ofstream out(setting, std::ios::trunc);
      out << c.text;
    }
    const auto list = ports::list_ports_under(root_);
    const auto* usb = find(list, "/dev/ttyUSB0");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->latency_timer_ms, c.ms) << c.text;
    const auto* uart = find(list, "/dev/ttyS0");
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(uart->latency_timer_ms, -1);
  }
}

TEST_F(FakeTree, OnBoardUartNamesTheDriverBehindTheSerialCore) {
  const auto list = ports::list_ports_under(root_);
  const auto* uart = find(list, "/dev/ttyS0");
  ASSERT_NE(uart, nullptr);
  EXPECT_EQ(uart->driver, "serial");
  EXPECT_EQ(uart->usb_id, "");
  EXPECT_EQ(uart->manufacturer, "");
  EXPECT_EQ(uart->stable_name, "");
  EXPECT_TRUE(uart->openable);
}

TEST_F(FakeTree, PortThatCannotBeOpenedSaysWhy) {
  const int fd = open((root_ / "dev/ttyUSB0").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto list = ports::list_ports_under(root_);
  close(fd);

  const auto* held = find(list, "/dev/ttyUSB0");
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->openable);
  EXPECT_NE(held->problem.find("in use: another program holds it:"), std::string::npos)
      << held->problem;
  EXPECT_NE(held->problem.find("this program"), std::string::npos) << held->problem;

  const auto* missing = find(list, "/dev/ttyS10");
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->openable);
  EXPECT_NE(missing->problem.find("no such device"), std::string::npos) << missing->problem;
}

TEST(PortList, MissingTreeListsNothing) {
  EXPECT_TRUE(ports::list_ports_under("/nonexistent/root").empty());
}

TEST(PortList, ThisMachineEachEntrySane) {
  const std::regex usb_id("[0-9a-f]{4}:[0-9a-f]{4}");
  const auto list = ports::list_ports();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& p = list[i];
    SCOPED_TRACE(p.device);
    EXPECT_EQ(p.device.rfind("/dev/", 0), 0u);
    EXPECT_TRUE(fs::exists(p.device) || !p.openable);
    EXPECT_TRUE(p.usb_id.empty() || std::regex_match(p.usb_id, usb_id)) << p.usb_id;
    EXPECT_TRUE(p.stable_name.empty() || p.stable_name.rfind("/dev/serial/by-id/", 0) == 0);
    EXPECT_EQ(p.openable, p.problem.empty()) << p.problem;
    if (!p.openable) {
      EXPECT_EQ(p.problem.rfind("cannot open " + p.device + ": ", 0), 0u);
    }
    if (i > 0) {
      EXPECT_TRUE(ports::natural_less(list[i - 1].device, p.device));
    }
  }
}

TEST(NaturalOrder, CountsNumbersAsNumbers) {
  const std::vector<std::string> sorted = {"COM2",  "COM9",    "COM10",  "ttyACM0",
                                           "ttyS2", "ttyS010", "ttyS11", "ttyUSB0"};
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(ports::natural_less(sorted[i], sorted[i + 1])) << sorted[i];
    EXPECT_FALSE(ports::natural_less(sorted[i + 1], sorted[i])) << sorted[i];
  }
  EXPECT_FALSE(ports::natural_less("ttyS1", "ttyS1"));
}

}  // namespace
