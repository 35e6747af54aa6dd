// Bytes that form no packet: a line of nothing but noise is shown as it
// comes, in lines of a bounded size, and what the decoder holds stays small
// whatever the stream; a chunk of many packets costs its length.
#include <gtest/gtest.h>

#include <chrono>

#include "decoded.h"

namespace trace_test {
namespace {

using servo_trace::WireDecoder;

constexpr std::uint64_t kQuiet = WireDecoder::kStrayQuietUs;
const Bytes kRsRead{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26};

std::size_t bytes_out(const std::vector<Event>& events) {
  std::size_t n = 0;
  for (const Event& e : events) n += e.bytes.size();
  return n;
}

TEST(Noise, AnEndlessStreamComesOutAsItComesInBoundedLines) {
  for (const Protocol protocol : {Protocol::kRs, Protocol::kB3m}) {
    SCOPED_TRACE(protocol == Protocol::kRs ? "RS" : "B3M");
    Decoded d(protocol);
    Bytes chunk;
    for (int i = 0; i < 1024; ++i) chunk.insert(chunk.end(), {0x00, 0x11, 0x22, 0x33});
    std::size_t fed = 0;
    for (int i = 0; i < 256; ++i) {  // 1 MiB, all at one time: no quiet between
      d.bus(chunk, 100);
      fed += chunk.size();
      // Held back: less than a line's worth, and the start of what may be
      // a packet.
      ASSERT_LT(fed - bytes_out(d.events), WireDecoder::kStrayLineBytes + 8);
    }
    for (const Event& e : d.events) {
      ASSERT_EQ(e.type, Event::Type::kOutside);
      ASSERT_LE(e.bytes.size(), WireDecoder::kStrayLineBytes);
    }
    d.finish();
    EXPECT_EQ(bytes_out(d.events), fed);
  }
}

TEST(Noise, ARunComesOutOnceItsSideHasBeenQuiet) {
  Decoded d(Protocol::kRs);
  d.bus({0x11, 0x22}, 1000).bus({0x33}, 1000 + kQuiet - 1);
  EXPECT_EQ(d.decoder.settle_due_us(), 1000 + 2 * kQuiet - 1);
  d.decoder.settle(1000 + 2 * kQuiet - 2);
  EXPECT_TRUE(d.events.empty());
  d.decoder.settle(1000 + 2 * kQuiet - 1);
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].bytes, (Bytes{0x11, 0x22, 0x33}));
  EXPECT_FALSE(d.decoder.settle_due_us());
  // Noise after a quiet gap is a run of its own, as a capture read later
  // shows it too; a packet begun after noise waits for the rest of it.
  d.bus({0x44}, 5 * kQuiet).bus({0x55, 0xFA, 0xAF}, 7 * kQuiet);
  ASSERT_EQ(d.events.size(), 2u);
  EXPECT_EQ(d.events[1].bytes, Bytes{0x44});
  d.decoder.settle(9 * kQuiet);
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[2].bytes, Bytes{0x55});
  d.bus({kRsRead.begin() + 2, kRsRead.end()}, 9 * kQuiet).finish();
  ASSERT_EQ(d.events.size(), 4u);
  EXPECT_EQ(d.events[3].bytes, kRsRead);
  EXPECT_TRUE(d.events[3].complete);
}

TEST(Noise, NoiseAndThenAPacketCutShortComeOutApart) {
  Decoded d(Protocol::kRs);
  d.host({0x11, 0x22, 0xFA, 0xAF, 0x01}, 10).bus({0x00}, 20).finish();
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[0].bytes, (Bytes{0x11, 0x22}));
  EXPECT_EQ(d.events[1].bytes, (Bytes{0xFA, 0xAF, 0x01}));
  EXPECT_FALSE(d.events[1].complete);
}

TEST(Noise, AChunkOfManyPacketsCostsItsLengthNotItsSquare) {
  constexpr int kPackets = 100000;
  Bytes all;
  for (int i = 0; i < kPackets; ++i) all.insert(all.end(), kRsRead.begin(), kRsRead.end());
  const auto seconds = [&](bool whole) {
    std::size_t packets = 0;
    WireDecoder decoder(Protocol::kRs, [&](const Event&) { ++packets; });
    const auto start = std::chrono::steady_clock::now();
    if (whole) {
      decoder.feed(Direction::kFromHost, all, 0);
    } else {
      for (int i = 0; i < kPackets; ++i) decoder.feed(Direction::kFromHost, kRsRead, 0);
    }
    decoder.finish();
    EXPECT_EQ(packets, static_cast<std::size_t>(kPackets));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double apart = seconds(false);
  const double whole = seconds(true);
  // Quadratic, the whole chunk took some 30 times as long here.
  EXPECT_LT(whole, 4 * apart + 0.05) << "apart " << apart << " s, whole " << whole << " s";
}

}  // namespace
}  // namespace trace_test
