// Several threads on one port: each transaction's request and reply stay
// together, and no failure leaves the port locked.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rs_line.h"

using scripted::Call;

namespace {

// A servo for every ID: a read gets two bytes naming the servo, a write its
// acknowledgement.
void answer_by_id() {
  // Byte 2 of the request is the ID, byte 3 the flags and byte 4 the address. Flag 0x0F marks a
  // read, which gets the ID and its complement, {0x01, 0xFE} for servo 1, so a reply that reached
  // the wrong caller can be told by its data.
  scripted::on_write([](const Bytes& request) {
    const std::uint8_t id = request[2];
    if (request[3] == 0x0F) {
      scripted::reply(return_packet(id, 0, request[4], {id, static_cast<std::uint8_t>(~id)}), 1);
    } else {
      scripted::reply(acknowledgement(id), 1);
    }
  });
}

using Threads = RsLine;

// One thread reads from servo 1 while another writes to servo 2 over the same port. Each failure
// counter belongs to a single thread and is looked at after the joins, so neither has to be
// atomic.
TEST_F(Threads, TransactionsOnOnePortEachGetTheirOwnReply) {
  answer_by_id();
  constexpr int kRounds = 300;
  int read_failures = 0;
  int write_failures = 0;
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::uint8_t word[2] = {};
      std::uint16_t status = 0;
      if (!RS_ReadWordData(port_, 1, 0x2A, word, 50, &status) || word[0] != 1 || word[1] != 0xFE ||
          status != 0)
        ++read_failures;
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::uint16_t status = 0;
      if (!RS_WriteWordData(port_, 2, 0x1E, 0x0384, 50, &status) || status != 0) ++write_failures;
    }
  });
  reader.join();
  writer.join();
  EXPECT_EQ(read_failures, 0);
  EXPECT_EQ(write_failures, 0);

  // On the line: every request is followed by both parts of its reply before
  // the next request.
  std::vector<Call> calls;
  // Other recorded calls are dropped, leaving the writes and reads in the order they took place on
  // the line.
  for (const scripted::Event& e : scripted::events()) {
    if (e.call == Call::kWrite || e.call == Call::kRead) calls.push_back(e.call);
  }
  // 600 transactions of three calls each, 1800 in all: the request, the reply's header and the
  // rest of the reply. A retry or an extra read would break the count.
  ASSERT_EQ(calls.size(), 2u * kRounds * 3);
  for (std::size_t i = 0; i < calls.size(); i += 3) {
    ASSERT_EQ(calls[i], Call::kWrite) << i;
    ASSERT_EQ(calls[i + 1], Call::kRead) << i;
    ASSERT_EQ(calls[i + 2], Call::kRead) << i;
  }
}

// The script sets up the fault, and the call then runs into it on the test's own thread.
struct FailurePath {
  const char* name;
  std::function<void()> script;
  std::function<bool(ComPort*)> call;
};

class LeavesThePortFree : public RsLine, public ::testing::WithParamInterface<FailurePath> {};

// A lock left held would go unnoticed on this thread, since the locks are
// re-entrant; another thread's transaction would wait for it forever.
TEST_P(LeavesThePortFree, ForAnotherThread) {
  GetParam().script();
  // The result is ignored, since what matters is the state of the lock afterwards.
  GetParam().call(port_);
  // Undoes whatever the script refused or shortened and replaces its answers; otherwise the ping
  // below could fail for the scripted reason and not because of the lock.
  scripted::allow(Call::kWrite);
  scripted::write_short_by(0);
  answer_by_id();

  // Shared with the detached thread, which may still be inside set_value when the test wakes up
  // and returns; a promise on this stack could be gone by then.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> pinged = done->get_future();
  ComPort* port = port_;
  // Detached because joining a thread that is stuck on the lock would hang the test instead of
  // letting the timed wait report it.
  std::thread([done, port] { done->set_value(RS_Ping(port, 3, 50, nullptr)); }).detach();
  if (pinged.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the port is still locked";
    std::abort();  // the waiting thread can neither finish nor be stopped
  }
  EXPECT_TRUE(pinged.get());
}

// Serves as both read destination and write source; its 256 bytes match the size that the raw
// receive case passes.
std::uint8_t buffer[256];

bool read_word(ComPort* p) {
  return RS_ReadWordData(p, 1, 0x2A, buffer, 10, nullptr);
}
bool write_word(ComPort* p) {
  return RS_WriteWordData(p, 1, 0x2A, 0x1234, 10, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeavesThePortFree,
    ::testing::Values(
        FailurePath{"FailedWrite", [] { scripted::refuse(Call::kWrite); }, read_word},
        FailurePath{"ShortWrite", [] { scripted::write_short_by(1); }, write_word},
        FailurePath{"NoReply", [] {}, read_word},
        FailurePath{"BadHeader", [] { answer_with(Bytes(10, 0)); }, read_word},
        FailurePath{"ShortReply",
                    [] {
                      // The header announces two data bytes, so a packet of 10, but 7 bytes come
                      // and the second read runs short.
                      answer_with({0xFD, 0xDF, 1, 0, 0x2A, 2, 1});
                    },
                    read_word},
        FailurePath{"Checksum",
                    [] {
                      // The right checksum for these bytes is 0x0E; the 0 makes the failure happen
                      // after the packet has been received in full.
                      answer_with({0xFD, 0xDF, 1, 0, 0x2A, 2, 1, 0x34, 0x12, 0});
                    },
                    read_word},
        FailurePath{"OtherId",
                    [] {
                      // A well-formed packet with a good checksum, so it is turned down for its ID
                      // alone.
                      answer_with(return_packet(2, 0, 0x2A, {1, 2}));
                    },
                    read_word},
        FailurePath{"WrongLength", [] { answer_with(return_packet(1, 0, 0x2A, {1})); }, write_word},
        FailurePath{
            "RefusedBySend", [] {},
            [](ComPort* p) { return RS_WriteBlockData(p, 1, 0, buffer, 178, 10, nullptr); }},
        FailurePath{
            "Broadcast", [] {},
            [](ComPort* p) { return RS_WriteBlockData(p, 0xFF, 0, buffer, 4, 10, nullptr); }},
        FailurePath{"PingOtherId", [] { answer_with(acknowledgement(2)); },
                    [](ComPort* p) { return RS_Ping(p, 1, 10, nullptr); }},
        FailurePath{"SyncFailedWrite", [] { scripted::refuse(Call::kWrite); },
                    [](ComPort* p) {
                      // Address 0, parts of 1 byte, one servo: 3 + 1 * 1 = 4 matches the length
                      // passed, so the call gets past the size check and fails at the refused
                      // write.
                      const std::uint8_t payload[] = {0, 1, 1, 5};
                      return RS_WriteSyncData(p, payload, 4, nullptr);
                    }},
        FailurePath{"RawRxBadHeader", [] { scripted::reply(Bytes(10, 0), 1); },
                    [](ComPort* p) { return RS_RxPacket(p, buffer, 256, nullptr, 10, nullptr); }},
        FailurePath{"RawTxFailedWrite", [] { scripted::refuse(Call::kWrite); },
                    [](ComPort* p) { return RS_TxPacket(p, 1, 0, buffer, 3, nullptr); }}),
    [](const ::testing::TestParamInfo<FailurePath>& info) { return std::string(info.param.name); });

}  // namespace
