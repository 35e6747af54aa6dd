// A host on the Linux library, through servo-tap, to the virtual bus: what the
// trace shows, and that the host's results are those it gets without the tap.
#include <asm/termbits.h>  // termios2, for the device's rate
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "kovent.h"
#include "servo_sim/bus.h"
#include "tap_process.h"

namespace tap_test {
namespace {

// Each test starts a virtual bus with servo 1 on it, puts a tap in front and talks to it through
// the Linux library, then checks both what the library returned and what the tap printed. A bus
// has to run before its device path goes to a tap, and the tap's first line is the path the host
// opens. Where results are compared, the same read is made straight on the bus first. Tests that
// inspect the whole trace end the tap before they do so, since that collects the rest of its
// output.
constexpr std::int32_t kBudgetMs = 100;

struct WordRead {
  bool ok = false;
  std::uint16_t status = 0;
  std::uint8_t data[2] = {};
  // The data counts only when both reads succeeded; two failed reads are equal if their status is
  // the same, whatever bytes they hold.
  bool operator==(const WordRead& o) const {
    return ok == o.ok && status == o.status &&
           (!ok || (data[0] == o.data[0] && data[1] == o.data[1]));
  }
};

// Opens and closes the port on each call, so two calls in a row are a host that leaves and
// returns. A port that does not open gives the default result: not ok, status 0.
WordRead read_word(const std::string& device, std::uint8_t id) {
  WordRead r;
  ComPort* port = RS_OpenPort(device.c_str(), 115200);
  if (port == nullptr) return r;
  r.ok = RS_ReadWordData(port, id, 0x2A, r.data, kBudgetMs, &r.status);
  RS_ClosePort(port);
  return r;
}

// Asks the terminal itself through termios2, whose speed is a plain number, so 1000000 compares
// directly. 0 means the open or the ioctl failed.
std::uint32_t device_rate(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  termios2 t{};
  const int r = ioctl(fd, TCGETS2, &t);
  close(fd);
  return r == 0 ? t.c_ospeed : 0;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class TapTest : public ::testing::Test {
 protected:
  // The bus is filled but not started here, so that a test can still set a fault or read it
  // directly first. The word's bytes are 34 12 in the trace.
  void SetUp() override {
    bus_.add_servo(1);
    bus_.set_memory(1, 0x2A, {0x34, 0x12});
  }
  void TearDown() override { bus_.stop(); }

  // Starts the bus and a tap in front of it; the host's device, or empty.
  std::string start_tap(std::vector<std::string> extra = {}) {
    // A test that read the bus directly has started it already.
    if (!bus_.running()) bus_.start();
    std::vector<std::string> args{"--device", bus_.device_path(), "--protocol", "rs"};
    args.insert(args.end(), extra.begin(), extra.end());
    tap_.emplace(args);
    return tap_->first_line();
  }

  servo_sim::Bus bus_{servo_sim::Protocol::kRs};
  // Empty until start_tap, because the arguments need the running bus's path. A tap that a test
  // leaves running is killed when this is destroyed.
  std::optional<TapProcess> tap_;
};

TEST_F(TapTest, AWordReadIsTracedByteForByteAndGivesTheHostWhatItGetsWithoutTheTap) {
  bus_.start();
  const WordRead direct = read_word(bus_.device_path(), 1);
  ASSERT_TRUE(direct.ok);
  const std::string host = start_tap();
  ASSERT_FALSE(host.empty()) << tap_->errors();
  EXPECT_EQ(read_word(host, 1), direct);
  ASSERT_EQ(tap_->end(), 0) << tap_->errors();
  const std::string& out = tap_->output();
  EXPECT_TRUE(contains(out, "host  line set to 115200 baud")) << out;
  // The checksum is the XOR of the bytes from the ID on: 01^0F^2A^02^00 = 26.
  EXPECT_TRUE(contains(out,
                       "host  FA AF 01 0F 2A 02 00 26  RS command: ID 1, flag 0x0F, address "
                       "0x2A, length 2, count 0, data none, checksum 0x26 good"))
      << out;
  // The text stops before the reply's time, which differs from run to run.
  EXPECT_TRUE(contains(out,
                       "bus   FD DF 01 00 2A 02 01 34 12 0E  RS return: ID 1, flags 0x00, "
                       "address 0x2A, length 2, count 1, data 34 12, checksum 0x0E good, "
                       "reply after "))
      << out;
}

struct FaultCase {
  const char* name;
  servo_sim::Fault fault;
  const char* shown;  // what the trace shows of the reply
};

// Changes one setting of a default fault, so that each case below has a single cause. The lambdas
// capture nothing and so convert to the plain function pointer.
servo_sim::Fault fault_of(void (*set)(servo_sim::Fault&)) {
  servo_sim::Fault f;
  set(f);
  return f;
}

// The good reply ends in 0x0E; the corrupted one shows 0xF1, its complement. The cut reply keeps 6
// of its 10 bytes: eight of framing and two of data.
const FaultCase kFaults[] = {
    {"corrupt_checksum", fault_of([](servo_sim::Fault& f) { f.corrupt_checksum = true; }),
     "checksum 0xF1 bad"},
    {"noise", fault_of([](servo_sim::Fault& f) { f.noise = 3; }),
     "bus   FF FF FF  3 bytes outside any packet"},
    {"cut_short", fault_of([](servo_sim::Fault& f) { f.cut_after = 6; }),
     "FD DF 01 00 2A 02  RS return, cut short: 6 of 10 bytes: ID 1, flags 0x00, address 0x2A, "
     "length 2"},
};

class TapFaultTest : public TapTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TapFaultTest, TheTraceShowsTheFaultAndTheHostGetsTheSameResult) {
  // Set before either read, so that the direct one and the one through the tap meet the same
  // fault.
  bus_.set_fault(1, GetParam().fault);
  bus_.start();
  const WordRead direct = read_word(bus_.device_path(), 1);
  EXPECT_FALSE(direct.ok);
  const std::string host = start_tap();
  ASSERT_FALSE(host.empty()) << tap_->errors();
  EXPECT_EQ(read_word(host, 1), direct);
  ASSERT_EQ(tap_->end(), 0) << tap_->errors();
  EXPECT_TRUE(contains(tap_->output(), GetParam().shown)) << tap_->output();
}

INSTANTIATE_TEST_SUITE_P(Faults, TapFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapTest, TheHostsRateReachesTheDeviceBeforeTheBytesSentAtIt) {
  const std::string host = start_tap();
  ASSERT_FALSE(host.empty()) << tap_->errors();
  ComPort* port = RS_OpenPort(host.c_str(), 115200);
  ASSERT_NE(port, nullptr);
  std::uint16_t status = 0;
  EXPECT_TRUE(RS_Ping(port, 1, kBudgetMs, &status)) << status;
  // Read only after a ping was answered, when bytes sent at this rate have been through the tap.
  EXPECT_EQ(device_rate(bus_.device_path()), 115200u);
  ASSERT_TRUE(RS_ChangeBaudrate(port, 1000000));
  EXPECT_TRUE(RS_Ping(port, 1, kBudgetMs, &status)) << status;
  EXPECT_EQ(device_rate(bus_.device_path()), 1000000u);
  RS_ClosePort(port);
  ASSERT_EQ(tap_->end(), 0);
  const auto lines = tap_->trace_lines();
  // One past the end stands for "not found", which makes the assertion after the loop fail. It
  // also fails if the rate is the last line, so the next index is valid.
  std::size_t rate_at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (contains(lines[i], "line set to 1000000 baud")) rate_at = i;
  }
  ASSERT_LT(rate_at + 1, lines.size()) << tap_->output();
  EXPECT_TRUE(contains(lines[rate_at + 1], "FA AF 01")) << lines[rate_at + 1];
}

TEST_F(TapTest, AHostThatClosesAndOpensAgainIsServedAgain) {
  const std::string host = start_tap();
  ASSERT_FALSE(host.empty()) << tap_->errors();
  const WordRead first = read_word(host, 1);
  const WordRead second = read_word(host, 1);
  EXPECT_TRUE(first.ok);
  EXPECT_TRUE(second.ok);
  ASSERT_EQ(tap_->end(), 0);
  std::size_t returns = 0;
  // A match adds 1, so the total shows a reply that is missing as well as one traced twice.
  for (const auto& line : tap_->trace_lines()) returns += contains(line, "RS return: ID 1");
  EXPECT_EQ(returns, 2u) << tap_->output();
}

TEST_F(TapTest, AVanishingDeviceEndsTheTapWithAMessageAndHangsUpTheHost) {
  const std::string host = start_tap();
  ASSERT_FALSE(host.empty()) << tap_->errors();
  ComPort* port = RS_OpenPort(host.c_str(), 115200);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(RS_Active(port));
  bus_.stop();
  // No signal is sent: the tap must notice the loss and exit by itself. The port stays open
  // meanwhile, so that the hang-up can be seen on it.
  EXPECT_EQ(tap_->end(0), 1);
  EXPECT_TRUE(contains(tap_->errors(), "went away")) << tap_->errors();
  EXPECT_FALSE(RS_Active(port));
  std::uint16_t status = 0;
  std::uint8_t data[2];
  EXPECT_FALSE(RS_ReadWordData(port, 1, 0x2A, data, kBudgetMs, &status));
  RS_ClosePort(port);
}

TEST_F(TapTest, AStopSignalEndsTheTapCleanlyAndRemovesItsLink) {
  const std::string link = testing::TempDir() + "tap_link_" + std::to_string(getpid());
  const std::string host = start_tap({"--link", link});
  ASSERT_FALSE(host.empty()) << tap_->errors();
  EXPECT_TRUE(read_word(link, 1).ok);
  ComPort* port = RS_OpenPort(host.c_str(), 115200);
  ASSERT_NE(port, nullptr);
  // SIGINT here, as the other tests stop the tap with end's default, SIGTERM.
  EXPECT_EQ(tap_->end(SIGINT), 0);
  struct stat st {};
  // lstat looks at the link itself; stat would also fail on a link left behind whose target had
  // gone.
  EXPECT_NE(lstat(link.c_str(), &st), 0);
  EXPECT_FALSE(RS_Active(port));
  RS_ClosePort(port);
}

// Refused with the holder named, as the bus tool names it, and without the
// second tap's own descriptor among the holders.
TEST_F(TapTest, ASecondTapOnTheSameDeviceIsRefusedAndNamesTheFirst) {
  const std::string host = start_tap();
  ASSERT_FALSE(host.empty()) << tap_->errors();
  TapProcess second({"--device", bus_.device_path(), "--protocol", "rs"});
  EXPECT_EQ(second.end(0), 1);
  // The test's own virtual bus keeps the device open as well.
  EXPECT_TRUE(contains(second.errors(),
                       "cannot open " + bus_.device_path() + ": in use: another program holds it:"))
      << second.errors();
  // The first tap is still running here, so its pid is the one the message must name.
  EXPECT_TRUE(contains(second.errors(), "servo-tap (pid " + std::to_string(tap_->pid()) + ")"))
      << second.errors();
  EXPECT_FALSE(contains(second.errors(), "this program")) << second.errors();
}

TEST_F(TapTest, ASavedCaptureReadsBackIntoTheTraceShownLive) {
  const std::string capture = testing::TempDir() + "tap_capture_" + std::to_string(getpid());
  const std::string host = start_tap({"--save", capture});
  ASSERT_FALSE(host.empty()) << tap_->errors();
  EXPECT_TRUE(read_word(host, 1).ok);
  EXPECT_FALSE(read_word(host, 7).ok);  // no servo 7: a request with no reply
  ASSERT_EQ(tap_->end(), 0);
  const auto live = tap_->trace_lines();
  // At least the rate, the request to servo 1, its reply and the request to servo 7.
  EXPECT_GE(live.size(), 4u);
  TapProcess reading({"--read", capture});
  ASSERT_EQ(reading.end(0), 0) << reading.errors();
  // A capture read back has no device line in front, so all lines are kept; trace_lines would drop
  // the first one of the trace.
  const auto read_lines = [&] {
    std::vector<std::string> all;
    std::istringstream in(reading.output());
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }();
  // Whole lines are compared, so the reply times must survive the capture too.
  EXPECT_EQ(read_lines, live);
  unlink(capture.c_str());
}

TEST(ServoSimTrace, TheVirtualBusPrintsTheSameTraceOfItsOwnLine) {
  // The address is decimal here: 42 is 0x2A, the word that read_word asks for.
  TapProcess sim({"--protocol", "rs", "--id", "1", "--memory", "1:42=0x34,0x12", "--trace"},
                 SERVO_SIM_PATH);
  const std::string device = sim.first_line();
  ASSERT_FALSE(device.empty()) << sim.errors();
  EXPECT_TRUE(read_word(device, 1).ok);
  ASSERT_EQ(sim.end(), 0) << sim.errors();
  const std::string& out = sim.output();
  EXPECT_TRUE(contains(out, "host  FA AF 01 0F 2A 02 00 26  RS command: ID 1")) << out;
  EXPECT_TRUE(contains(out, "bus   FD DF 01 00 2A 02 01 34 12 0E  RS return: ID 1")) << out;
}

}  // namespace
}  // namespace tap_test
