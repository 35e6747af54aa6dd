// The device going away in the middle of a call (the adapter unplugged; here
// the far end of a pseudo-terminal closed): before the request, while the
// reply is awaited, and halfway through the reply. The call fails long before
// its budget with Timeout, or with PortError where the write itself fails;
// the port stops counting as active; closing it still frees everything.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host_library.h"
#include "process_resources.h"
#include "pseudo_terminal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Long enough that returning within half of it can only mean the lost line
// ended the wait.
constexpr std::int32_t kBudgetMs = 5000;
constexpr std::uint8_t kServo = 1;

enum class Stage { kBeforeRequest, kAwaitingReply, kMidReply };

struct Operation {
  const char* name;
  // Whether it writes a request first: a lost line refuses that write.
  bool sends;
  std::function<bool(const HostLibrary&, ComPort*, std::uint16_t*)> call;
};

const Operation kOperations[] = {
    {"read_word", true,
     [](const HostLibrary& lib, ComPort* port, std::uint16_t* status) {
       std::uint8_t word[2];
       return lib.read_word(port, kServo, 0x2A, word, kBudgetMs, status);
     }},
    {"write_word", true,
     [](const HostLibrary& lib, ComPort* port, std::uint16_t* status) {
       return lib.write_word(port, kServo, 0x2A, 0x1234, kBudgetMs, status);
     }},
    {"ping", true,
     [](const HostLibrary& lib, ComPort* port, std::uint16_t* status) {
       return lib.ping(port, kServo, kBudgetMs, status);
     }},
    {"raw_receive", false,
     [](const HostLibrary& lib, ComPort* port, std::uint16_t* status) {
       std::uint8_t buffer[64];
       std::int32_t received = 0;
       return lib.rx_packet(port, buffer, sizeof buffer, &received, kBudgetMs, status);
     }},
};

void PrintTo(const Operation& op, std::ostream* os) {
  *os << op.name;
}

// The first bytes of a reply from servo 1, enough for the receive to accept
// its header and wait for the rest, which never comes.
Bytes start_of_reply(servo_sim::Protocol protocol) {
  if (protocol == servo_sim::Protocol::kRs) return {0xFD, 0xDF, kServo, 0x00, 0x2A, 0x02, 0x01};
  return {0x07, 0x83, 0x00, kServo, 0x10};
}

const char* stage_name(Stage stage) {
  switch (stage) {
    case Stage::kBeforeRequest:
      return "before_request";
    case Stage::kAwaitingReply:
      return "awaiting_reply";
    case Stage::kMidReply:
      return "mid_reply";
  }
  return "";
}

using Case = std::tuple<HostLibrary, Operation, Stage>;

class DeviceLoss : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceLoss, CallFailsEarlyPortTurnsInactiveAndCloseFrees) {
  const HostLibrary& lib = std::get<0>(GetParam());
  const Operation& op = std::get<1>(GetParam());
  const Stage stage = std::get<2>(GetParam());
  const std::size_t descriptors = open_descriptors();
  {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ComPort* port = lib.open(pty.path().c_str(), 115200);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(lib.active(port));

    // The far end: gone at once, or once the request is in (and, for a
    // receive alone, once it has had time to start), or after half a reply.
    if (stage == Stage::kBeforeRequest) pty.close_master();
    std::thread far_end([&] {
      if (stage == Stage::kBeforeRequest) return;
      if (op.sends) {
        pty.receive(kBudgetMs);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (stage == Stage::kMidReply) pty.send(start_of_reply(lib.protocol));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pty.close_master();
    });

    std::uint16_t status = 0xFFFF;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = op.call(lib, port, &status);
    const double elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    far_end.join();

    EXPECT_FALSE(ok);
    const bool write_refused = stage == Stage::kBeforeRequest && op.sends;
    EXPECT_EQ(status, write_refused ? PortError : Timeout);
    EXPECT_LT(elapsed_ms, kBudgetMs / 2.0);
    EXPECT_FALSE(lib.active(port));
    EXPECT_TRUE(lib.close(port));
  }
  // The pseudo-terminal's own descriptors are gone with it; the port's must
  // be too.
  EXPECT_EQ(open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLoss,
    ::testing::Combine(::testing::ValuesIn(kHostLibraries), ::testing::ValuesIn(kOperations),
                       ::testing::Values(Stage::kBeforeRequest, Stage::kAwaitingReply,
                                         Stage::kMidReply)),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
             stage_name(std::get<2>(info.param));
    });

}  // namespace
