// Several threads on one port: each transaction's request and reply stay
// together on the line, so every caller gets its own servo's reply, and no
// failure leaves the port locked.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

using scripted::Call;

namespace {

// A servo for every ID: a read gets bytes naming the servo (its ID, then its
// ID inverted, and so on), a write or a ping its acknowledgement.
struct ServosById {
  servo_sim::Protocol protocol;
  const char* name;
  // Runs on the bytes of each request written to the line and queues the reply for it, so the
  // reply depends on the request alone and not on which thread sent it.
  std::function<void(const Bytes& request)> answer;
};

// For ID 1 and length 2 this gives {0x01, 0xFE}, the pair the tests below compare a word read
// with.
Bytes naming(std::uint8_t id, std::size_t length) {
  Bytes data(length);
  for (std::size_t i = 0; i < length; ++i) {
    // `~id` is computed as an int, -2 for ID 1; the cast brings it back to the byte 0xFE.
    data[i] = i % 2 == 0 ? id : static_cast<std::uint8_t>(~id);
  }
  return data;
}

const ServosById kServos[] = {
    {kRs, "MemoryFlag",
     [](const Bytes& request) {
       // An RS request is two header bytes, ID, flag, address, length and count, so the ID is at
       // index 2 and a read's length at index 5.
       const std::uint8_t id = request[2];
       if (request[3] == 0x0F) {
         scripted::reply(return_packet(id, 0, request[4], naming(id, request[5])), 1);
       } else {
         scripted::reply(acknowledgement(id), 1);
       }
     }},
    {kB3m, "ReadCommand",
     [](const Bytes& request) {
       // A B3M request starts with size, command, option and ID; a read's payload is the address
       // and then the length, which puts the length at index 5.
       const std::uint8_t id = request[3];
       if (request[1] == 0x03) {
         scripted::reply(reply_packet(0x03, id, naming(id, request[5])), 1);
       } else {
         scripted::reply(reply_packet(0x04, id), 1);
       }
     }},
};

// Call this before starting any thread, so that the first request already finds its answer.
void answer_by_id() {
  scripted::on_write(cases_of(kServos).front().answer);
}

// On the line: every request is followed by both parts of its reply before
// the next request.
void expect_each_request_followed_by_its_reply(std::size_t transactions) {
  // Only writes and reads are kept: a send also clears errors and purges, which would upset the
  // count of three calls per transaction.
  std::vector<Call> calls;
  for (const scripted::Event& e : scripted::events()) {
    if (e.call == Call::kWrite || e.call == Call::kRead) calls.push_back(e.call);
  }
  // 600 transactions must give 1800 calls. Stopping here on a mismatch also keeps the `i + 1` and
  // `i + 2` below inside the vector.
  ASSERT_EQ(calls.size(), transactions * 3);
  for (std::size_t i = 0; i < calls.size(); i += 3) {
    ASSERT_EQ(calls[i], Call::kWrite) << i;
    ASSERT_EQ(calls[i + 1], Call::kRead) << i;
    ASSERT_EQ(calls[i + 2], Call::kRead) << i;
  }
}

using Threads = OverLibraries;

TEST_P(Threads, AReaderAndAWriterEachGetTheirOwnReply) {
  answer_by_id();
  constexpr int kRounds = 300;
  // Each counter is changed by one thread only and read after the joins, so neither needs to be
  // atomic.
  int read_failures = 0;
  int write_failures = 0;
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Cleared every round, so bytes left from the round before cannot pass for a fresh reply.
      std::uint8_t word[2] = {};
      std::uint16_t status = 0;
      // Servo 1's word is 0x01, 0xFE; a reply meant for servo 2 would not match it.
      if (!linked().read_word(port_, 1, 0x2A, word, 50, &status) || word[0] != 1 ||
          word[1] != 0xFE || status != 0)
        ++read_failures;
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::uint16_t status = 0;
      if (!linked().write_word(port_, 2, 0x1E, 0x0384, 50, &status) || status != 0)
        ++write_failures;
    }
  });
  reader.join();
  writer.join();
  EXPECT_EQ(read_failures, 0);
  EXPECT_EQ(write_failures, 0);
  expect_each_request_followed_by_its_reply(std::size_t{2} * kRounds);
}

TEST_P(Threads, ThreadsOfReadsAndWritesEachGetTheirOwnReply) {
  answer_by_id();
  constexpr int kRounds = 200;
  constexpr std::uint8_t kIds[] = {1, 2, 3};
  // One slot per thread, sized before any starts: no two threads touch the same element and the
  // vector never reallocates.
  std::vector<int> wrong(std::size(kIds), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::size(kIds); ++t) {
    // `t` and `id` are copied because the loop moves on while the thread runs; `wrong` outlives
    // the threads, which are joined below.
    threads.emplace_back([this, t, &wrong, id = kIds[t]] {
      for (int i = 0; i < kRounds; ++i) {
        std::uint8_t data[2] = {};
        std::uint16_t status = 0;
        const bool read = linked().read_word(port_, id, 0x2C, data, 100, &status);
        if (!read || status != 0 || data[0] != id || data[1] != static_cast<std::uint8_t>(~id))
          ++wrong[t];
        // Writes in between, so a read's reply could be taken for a write's.
        if (!linked().write_byte(port_, id, 0x28, 2, 100, &status) || status != 0) ++wrong[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(std::size(kIds), 0));
  // Three threads of 200 rounds, each a read and a write, make 1200 transactions.
  expect_each_request_followed_by_its_reply(std::size(kIds) * kRounds * 2);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Threads, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

// `script` sets up the line and `call` then makes one library call that leaves early or fails.
struct FailurePath {
  servo_sim::Protocol protocol;
  const char* name;
  std::function<void()> script;
  std::function<bool(ComPort*)> call;
};
// GoogleTest picks this up to print a parameter; without it a failing row would show as raw bytes.
void PrintTo(const FailurePath& c, std::ostream* os) {
  *os << c.name;
}

class LeavesThePortFree : public OverCases<FailurePath> {};

// A lock left held would go unnoticed on this thread, since the locks are
// re-entrant; another thread's transaction would wait for it forever.
TEST_P(LeavesThePortFree, ForAnotherThread) {
  GetParam().script();
  // The result is ignored, since some rows, such as a broadcast write, succeed; only the lock they
  // leave behind matters.
  GetParam().call(port_);
  // Undoes a refused or shortened write from the script, which would otherwise make the ping fail
  // for a reason other than the lock.
  scripted::allow(Call::kWrite);
  scripted::write_short_by(0);
  answer_by_id();

  // Shared with the thread, which is detached and may still be inside `set_value` when the test
  // returns.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> pinged = done->get_future();
  // A local copy, so the detached thread does not hold on to the fixture.
  ComPort* port = port_;
  // Detached because a join would hang on the very lock being tested for, and the wait below could
  // never report it.
  std::thread([done, port] { done->set_value(linked().ping(port, 3, 50, nullptr)); }).detach();
  if (pinged.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the port is still locked";
    std::abort();  // the waiting thread can neither finish nor be stopped
  }
  EXPECT_TRUE(pinged.get());
}

// Both source and destination for the calls below; its contents are never checked.
std::uint8_t buffer[256];

bool read_word(ComPort* p) {
  return linked().read_word(p, 1, 0x2A, buffer, 10, nullptr);
}
bool write_word(ComPort* p) {
  return linked().write_word(p, 1, 0x2A, 0x1234, 10, nullptr);
}
bool read_broadcast(ComPort* p) {
  return linked().read_word(p, 0xFF, 0x2A, buffer, 10, nullptr);
}
bool write_broadcast(ComPort* p) {
  return linked().write_block(p, 0xFF, 0, buffer, 4, 10, nullptr);
}
bool raw_receive(ComPort* p) {
  return linked().rx_packet(p, buffer, 256, nullptr, 10, nullptr);
}
void refuse_writes() {
  scripted::refuse(Call::kWrite);
}
void nothing() {}

// Shortens the packet without touching its size byte, so the packet still announces its full
// length.
Bytes cut(Bytes packet, std::size_t size) {
  packet.resize(size);
  return packet;
}

// Rows with a refused length sit just past a limit: 178 bytes where an RS write holds 177, a B3M
// write ending at 248 instead of 247, and a raw B3M payload of 251 instead of 250.
const FailurePath kPaths[] = {
    {kRs, "FailedWrite", refuse_writes, read_word},
    {kRs, "ShortWrite", [] { scripted::write_short_by(1); }, write_word},
    {kRs, "NoReply", nothing, read_word},
    {kRs, "BadHeader", [] { answer_with(Bytes(10, 0)); }, read_word},
    {kRs, "ShortReply",
     [] {
       // Ends after the count field; the two data bytes and the checksum never come.
       answer_with({0xFD, 0xDF, 1, 0, 0x2A, 2, 1});
     },
     read_word},
    {kRs, "Checksum",
     [] {
       // The checksum is the XOR of the bytes from the ID on, here 0x0E, so the final 0 is wrong.
       answer_with({0xFD, 0xDF, 1, 0, 0x2A, 2, 1, 0x34, 0x12, 0});
     },
     read_word},
    {kRs, "OtherId",
     [] {
       answer_with(return_packet(2, 0, 0x2A, {1, 2}));
     },
     read_word},
    {kRs, "WrongLength", [] { answer_with(return_packet(1, 0, 0x2A, {1})); }, write_word},
    {kRs, "RefusedBySend", nothing,
     [](ComPort* p) { return linked().write_block(p, 1, 0, buffer, 178, 10, nullptr); }},
    {kRs, "ReadBroadcast", nothing, read_broadcast},
    {kRs, "Broadcast", nothing, write_broadcast},
    {kRs, "PingOtherId", [] { answer_with(acknowledgement(2)); },
     [](ComPort* p) { return linked().ping(p, 1, 10, nullptr); }},
    {kRs, "SyncFailedWrite", refuse_writes,
     [](ComPort* p) {
       // Address 0, one byte for each of one servo: 3 + 1 * 1 is the length 4, so the payload is
       // accepted and the failure comes from the write.
       const std::uint8_t payload[] = {0, 1, 1, 5};
       return linked().write_sync(p, payload, 4, nullptr);
     }},
    {kRs, "RawRxBadHeader", [] { scripted::reply(Bytes(10, 0), 1); }, raw_receive},
    {kRs, "RawTxFailedWrite", refuse_writes,
     [](ComPort* p) { return linked().tx_packet(p, 1, 0, buffer, 3, nullptr); }},

    {kB3m, "FailedWrite", refuse_writes, read_word},
    {kB3m, "ShortWrite", [] { scripted::write_short_by(1); }, write_word},
    {kB3m, "NoReply", nothing, read_word},
    {kB3m, "BadHeader", [] { answer_with(Bytes(10, 0)); }, read_word},
    {kB3m, "ShortReply",
     [] {
       // The whole reply would be seven bytes: five of framing and two of data.
       answer_with(cut(reply_packet(0x03, 1, {1, 2}), 4));
     },
     read_word},
    {kB3m, "Checksum",
     [] {
       Bytes reply = reply_packet(0x03, 1, {1, 2});
       // Only the checksum is off by one, so the checks on the other fields have nothing to object
       // to.
       reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
       answer_with(reply);
     },
     read_word},
    {kB3m, "OtherId",
     [] {
       answer_with(reply_packet(0x03, 2, {1, 2}));
     },
     read_word},
    {kB3m, "WrongLength", [] { answer_with(reply_packet(0x04, 1, {1})); }, write_word},
    {kB3m, "WriteAnswerToARead",
     [] {
       // ID and length are those the read expects; only the command, 0x04 instead of 0x03, is
       // wrong.
       answer_with(reply_packet(0x04, 1, {1, 2}));
     },
     read_word},
    {kB3m, "RefusedLength", nothing,
     [](ComPort* p) { return linked().write_block(p, 1, 240, buffer, 8, 10, nullptr); }},
    {kB3m, "ReadBroadcast", nothing, read_broadcast},
    {kB3m, "Broadcast", nothing, write_broadcast},
    {kB3m, "PingOtherId", [] { answer_with(reply_packet(0x03, 2, {0})); },
     [](ComPort* p) { return linked().ping(p, 1, 10, nullptr); }},
    {kB3m, "PingBroadcast", nothing,
     [](ComPort* p) { return linked().ping(p, 0xFF, 10, nullptr); }},
    {kB3m, "SyncFailedWrite", refuse_writes,
     [](ComPort* p) {
       // Four bytes is the shortest B3M payload accepted, so this too gets as far as the refused
       // write.
       const std::uint8_t payload[] = {0xFF, 0x01, 0x02, 0x03};
       return linked().write_sync(p, payload, 4, nullptr);
     }},
    {kB3m, "RawRxBadHeader", [] { scripted::reply(Bytes(10, 0), 1); }, raw_receive},
    {kB3m, "RawTxFailedWrite", refuse_writes,
     [](ComPort* p) { return linked().tx_packet(p, 1, 3, buffer, 2, nullptr); }},
    {kB3m, "RawTxRefused", nothing,
     [](ComPort* p) { return linked().tx_packet(p, 1, 3, buffer, 251, nullptr); }},
};

INSTANTIATE_TEST_SUITE_P(Libraries, LeavesThePortFree, ::testing::ValuesIn(cases_of(kPaths)),
                         LinkedCaseName());

}  // namespace
