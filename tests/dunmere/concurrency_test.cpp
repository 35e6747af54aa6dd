// Transactions on one port from several threads: each is one unit on the
// line, so every caller gets its own servo's reply.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "b3m_line.h"

namespace {

using scripted::Call;

// Each servo answers a read with its own ID in every data byte, and a write
// with an acknowledgement from itself.
void servos_answer_by_id() {
  scripted::on_write([](const Bytes& request) {
    const std::uint8_t command = request[1];
    const std::uint8_t id = request[3];
    if (command == 0x03) {
      scripted::reply(reply_packet(0x03, id, Bytes(request[5], id)), 1);
    } else {
      scripted::reply(reply_packet(0x04, id), 1);
    }
  });
}

using Concurrency = B3mLine;

TEST_F(Concurrency, ThreadsOnOnePortEachGetTheirOwnReply) {
  servos_answer_by_id();
  constexpr int kRounds = 200;
  constexpr std::uint8_t kIds[] = {1, 2, 3};
  std::vector<int> wrong(std::size(kIds), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::size(kIds); ++t) {
    threads.emplace_back([this, t, &wrong, id = kIds[t]] {
      for (int i = 0; i < kRounds; ++i) {
        std::uint8_t data[2] = {};
        std::uint16_t status = 0;
        const bool read = B3M_ReadWordData(port_, id, 0x2C, data, 100, &status);
        if (!read || status != 0 || data[0] != id || data[1] != id) ++wrong[t];
        // Writes in between, so a read's reply could be taken for a write's.
        if (!B3M_WriteByteData(port_, id, 0x28, 2, 100, &status) || status != 0) ++wrong[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(std::size(kIds), 0));

  // On the line every packet is followed by the two reads of its own reply
  // before the next packet goes out.
  std::string line;
  for (const scripted::Event& e : scripted::events()) {
    if (e.call == Call::kWrite) line += 'W';
    if (e.call == Call::kRead) line += 'R';
  }
  std::string expected;
  for (std::size_t i = 0; i < std::size(kIds) * kRounds * 2; ++i) expected += "WRR";
  EXPECT_EQ(line.size(), expected.size());
  // Where the line first departs from that, if anywhere.
  const auto at = std::mismatch(line.begin(), line.end(), expected.begin(), expected.end()).first;
  EXPECT_EQ(at - line.begin(), static_cast<std::ptrdiff_t>(line.size()));
}

}  // namespace
