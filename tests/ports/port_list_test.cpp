// The Linux port listing, against a small sysfs tree made for it and
// against this machine's own.
#include "port_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "natural_order.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A copy of the tree in tests/ports/fake_root (links kept as links), so that
// a test may lock its device nodes without disturbing another test's.
class FakeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep apart test processes that run side by side, and the
    // tests within one process.
    root_ = fs::temp_directory_path() /
            ("fake-root-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A tree left by an earlier process with the same id would make the copy throw, as it does not
    // overwrite existing files.
    fs::remove_all(root_);
    fs::copy(FAKE_ROOT, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The pointer reaches into the caller's list, so that list must outlive it. A missing device is
  // recorded as a failure and gives null, which callers must check before they use it.
  const ports::PortInfo* find(const std::vector<ports::PortInfo>& list, const std::string& device) {
    for (const auto& p : list) {
      if (p.device == device) return &p;
    }
    ADD_FAILURE() << device << " is not listed";
    return nullptr;
  }

  fs::path root_;
};

// The listing's cases in tests/cases/port_lists.json, which the Python
// package's tests run too.
const Json& shared() {
  // Parsed on the first call and kept for the later ones. A file that cannot be read makes the
  // parse throw.
  static const Json cases = [] {
    std::ifstream in(std::string(CASES_DIR) + "/port_lists.json");
    return Json::parse(in);
  }();
  return cases;
}

void write(const fs::path& file, const std::string& text) {
  // The old text is dropped whole, and the stream is closed on return, so a listing made next
  // reads the new text.
  std::ofstream out(file, std::ios::trunc | std::ios::binary);
  out << text;
}

TEST_F(FakeTree, ListsHardwarePortsOnlyInNaturalOrder) {
  // Not the consoles, ptmx, the pseudo-terminal or the 8250 port without a UART.
  std::vector<std::string> devices;
  for (const auto& p : ports::list_ports_under(root_)) devices.push_back(p.device);
  // Comparing whole lists catches a wrong order as well as a missing or extra port.
  EXPECT_EQ(devices, shared()["listing"].get<std::vector<std::string>>());
}

// The USB adapter's details, the on-board UART's driver behind the serial
// core, and a port whose node is missing.
TEST_F(FakeTree, EachPortHasItsDetails) {
  const auto list = ports::list_ports_under(root_);
  for (const Json& c : shared()["ports"]) {
    const auto* port = find(list, c["device"].get<std::string>());
    ASSERT_NE(port, nullptr);
    SCOPED_TRACE(port->device);
    // Pairs each key of the table with the field it checks; a case gives just the keys it cares
    // about.
    const std::pair<const char*, const std::string*> texts[] = {
        {"stable_name", &port->stable_name},
        {"usb_id", &port->usb_id},
        {"manufacturer", &port->manufacturer},
        {"product", &port->product},
        {"serial_number", &port->serial_number},
        {"driver", &port->driver},
        {"problem", &port->problem},
    };
    for (const auto& [key, value] : texts) {
      if (c.contains(key)) {
        EXPECT_EQ(*value, c[key].get<std::string>()) << key;
      }
    }
    // A null in the table means no timer, which the listing gives as -1; a case without the key
    // checks nothing here.
    if (c.contains("latency_timer_ms")) {
      EXPECT_EQ(port->latency_timer_ms,
                c["latency_timer_ms"].is_null() ? -1 : c["latency_timer_ms"].get<int>());
    }
    EXPECT_EQ(port->openable, c["openable"].get<bool>());
    if (c.contains("problem_holds")) {
      EXPECT_NE(port->problem.find(c["problem_holds"].get<std::string>()), std::string::npos)
          << port->problem;
    }
  }
}

TEST_F(FakeTree, LatencyTimerAsTheDriverShowsItAndNoneWhereItShowsNone) {
  const fs::path setting = root_ / shared()["latency_timer_file"].get<std::string>();
  for (const Json& c : shared()["latency_timer"]) {
    const auto text = c["text"].get<std::string>();
    write(setting, text);
    // Listed anew in each round, since the setting is read from the tree at the time of the
    // listing.
    const auto list = ports::list_ports_under(root_);
    const auto* usb = find(list, "/dev/ttyUSB0");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->latency_timer_ms, c["ms"].is_null() ? -1 : c["ms"].get<int>()) << text;
    // The limit itself is not too high: only a value above it is.
    EXPECT_EQ(usb->latency_timer_ms > ports::kLatencyTimerWarnAboveMs, c["too_high"].get<bool>())
        << text;
    const auto* uart = find(list, "/dev/ttyS0");
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(uart->latency_timer_ms, -1);
  }
}

TEST_F(FakeTree, UsbIdAsTheTreeGivesIt) {
  const fs::path folder = root_ / shared()["usb_device_folder"].get<std::string>();
  for (const Json& c : shared()["usb_ids"]) {
    write(folder / "idVendor", c["vendor"].get<std::string>());
    write(folder / "idProduct", c["product"].get<std::string>());
    const auto list = ports::list_ports_under(root_);
    const auto* usb = find(list, "/dev/ttyUSB0");
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(usb->usb_id, c["usb_id"].get<std::string>()) << c.dump();
  }
}

TEST_F(FakeTree, PortThatCannotBeOpenedSaysWhy) {
  // A flock lock belongs to the open file, not to the process, so this descriptor also shuts out
  // the listing's own open in the same process. That is why the text names this program as the
  // holder.
  const int fd = open((root_ / "dev/ttyUSB0").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto list = ports::list_ports_under(root_);
  // Closing drops the lock, so it must come after the listing; coming before the assertions, it
  // also happens when one of them ends the test.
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
  // What is listed depends on the machine and may be nothing, so only rules that hold for any port
  // are checked.
  const auto list = ports::list_ports();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& p = list[i];
    SCOPED_TRACE(p.device);
    EXPECT_EQ(p.device.rfind("/dev/", 0), 0u);
    // A port without a node may be listed, but not as openable.
    EXPECT_TRUE(fs::exists(p.device) || !p.openable);
    EXPECT_TRUE(p.usb_id.empty() || std::regex_match(p.usb_id, usb_id)) << p.usb_id;
    EXPECT_TRUE(p.stable_name.empty() || p.stable_name.rfind("/dev/serial/by-id/", 0) == 0);
    EXPECT_EQ(p.openable, p.problem.empty()) << p.problem;
    if (!p.openable) {
      EXPECT_EQ(p.problem.rfind("cannot open " + p.device + ": ", 0), 0u);
    }
    if (i > 0) {
      // The order is strict, so a device listed twice in a row fails too.
      EXPECT_TRUE(ports::natural_less(list[i - 1].device, p.device));
    }
  }
}

TEST(NaturalOrder, CountsNumbersAsNumbers) {
  const auto sorted = shared()["natural_order"].get<std::vector<std::string>>();
  // Written as i + 1 < size because size() - 1 would wrap round on an empty list. Three names give
  // two rounds: 0 with 1, then 1 with 2.
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_TRUE(ports::natural_less(sorted[i], sorted[i + 1])) << sorted[i];
    EXPECT_FALSE(ports::natural_less(sorted[i + 1], sorted[i])) << sorted[i];
  }
  // Equal names must not come before each other, or the order could not be used for sorting.
  EXPECT_FALSE(ports::natural_less("ttyS1", "ttyS1"));
}

}  // namespace
