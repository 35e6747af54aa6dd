// The trace as printed and as saved: the text line's fields, the JSON object,
// and a capture that reads back into the same events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "capture_file.h"
#include "decoded.h"
#include "trace_format.h"

namespace trace_test {
namespace {

// The last byte is the XOR of those after the two header bytes: 01^0F^2A^02^00 = 26 here, and 0E
// for the return below.
const Bytes kRsRead{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26};
const Bytes kRsReturn{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};

TEST(TraceOutput, TextLinesNameEveryField) {
  Decoded d(Protocol::kRs);
  // The two FF bytes share a chunk with the return, so both bus events carry 1500290, and the
  // reply delay is 1500290 - 1500123 = 167 us.
  d.host(kRsRead, 1500123).bus(concat({{0xFF, 0xFF}, kRsReturn}), 1500290).finish();
  // ASSERT leaves the test on a wrong count, so the indexing below stays in range.
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(servo_trace::text_line(d.events[0]),
            "1.500123  host  FA AF 01 0F 2A 02 00 26  RS command: ID 1, flag 0x0F, address 0x2A, "
            "length 2, count 0, data none, checksum 0x26 good");
  EXPECT_EQ(servo_trace::text_line(d.events[1]),
            "1.500290  bus   FF FF  2 bytes outside any packet");
  EXPECT_EQ(servo_trace::text_line(d.events[2]),
            "1.500290  bus   FD DF 01 00 2A 02 01 34 12 0E  RS return: ID 1, flags 0x00, address "
            "0x2A, length 2, count 1, data 34 12, checksum 0x0E good, reply after 167 us");
}

// ID 0 with no reply wanted is the synchronised write, even cut short; a
// write to servo 0 that wants its answer is not, nor is a return from servo 0.
TEST(TraceOutput, RsSynchronisedWriteIsNamedAsSuch) {
  Decoded d(Protocol::kRs);
  // Length 3 times count 2 gives six data bytes: one ID and two value bytes for each of servos 1
  // and 2.
  d.host({0xFA, 0xAF, 0x00, 0x00, 0x1E, 0x03, 0x02, 0x01, 0x10, 0x27, 0x02, 0x20, 0x4E, 0x45}, 0);
  // Ends before length and count, so ID and flag alone must identify it. It is expected as event
  // 1, ahead of the host packet fed next.
  d.bus({0xFA, 0xAF, 0x00, 0x00, 0x1E}, 10);
  // Differs from the synchronised write in its flag, 0x01, which asks for an answer.
  d.host({0xFA, 0xAF, 0x00, 0x01, 0x1E, 0x01, 0x01, 0x05, 0x1A}, 20);
  d.bus({0xFD, 0xDF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}, 30).finish();
  ASSERT_EQ(d.events.size(), 4u);
  EXPECT_EQ(servo_trace::text_line(d.events[0]),
            "0.000000  host  FA AF 00 00 1E 03 02 01 10 27 02 20 4E 45  RS command (synchronised "
            "write): ID 0, flag 0x00, address 0x1E, length 3, count 2, data 01 10 27 02 20 4E, "
            "checksum 0x45 good");
  EXPECT_NE(servo_trace::text_line(d.events[1]).find("RS command (synchronised write), cut short"),
            std::string::npos)
      << servo_trace::text_line(d.events[1]);
  EXPECT_EQ(nlohmann::json::parse(servo_trace::json_line(d.events[0]))["sync_write"], true);
  for (std::size_t i : {2u, 3u}) {
    EXPECT_EQ(servo_trace::text_line(d.events[i]).find("synchronised"), std::string::npos)
        << servo_trace::text_line(d.events[i]);
    // The key is absent for other packets, not present as false.
    EXPECT_FALSE(nlohmann::json::parse(servo_trace::json_line(d.events[i])).contains("sync_write"));
  }
}

TEST(TraceOutput, B3mFieldsByCommand) {
  Decoded d(Protocol::kB3m);
  // B3M puts the data before the address. The checksum is the low byte of the sum:
  // 09+04+80+00+34+12+30+01 = 0x104, so 04.
  d.host({0x09, 0x04, 0x80, 0x00, 0x34, 0x12, 0x30, 0x01, 0x04}, 0);
  // The sum is 0x89, so 8A is one too high; the packet is still decoded, and marked bad.
  d.bus({0x05, 0x84, 0x00, 0x00, 0x8A}, 10).finish();
  ASSERT_EQ(d.events.size(), 2u);
  const std::string write = servo_trace::text_line(d.events[0]);
  EXPECT_NE(write.find("B3M command: size 9, command 0x04 (write), option 0x80, ID 0, data 34 12, "
                       "address 0x30, count 1, checksum 0x04 good"),
            std::string::npos)
      << write;
  const std::string reply = servo_trace::text_line(d.events[1]);
  EXPECT_NE(reply.find("command 0x84 (write reply), status 0x00"), std::string::npos) << reply;
  EXPECT_NE(reply.find("checksum 0x8A bad"), std::string::npos) << reply;
}

TEST(TraceOutput, JsonCarriesTheSameFields) {
  Decoded d(Protocol::kRs);
  // Seven bytes reach just past the count, enough to work out the full size: 7 + 2 * 1 data bytes
  // + 1 checksum = 10.
  d.host(kRsRead, 10).bus({kRsReturn.begin(), kRsReturn.begin() + 7}, 50).finish();
  ASSERT_EQ(d.events.size(), 2u);
  const auto request = nlohmann::json::parse(servo_trace::json_line(d.events[0]));
  EXPECT_EQ(request["direction"], "host");
  EXPECT_EQ(request["packet"], "rs_command");
  EXPECT_EQ(request["bytes"], "FA AF 01 0F 2A 02 00 26");
  EXPECT_EQ(request["fields"]["id"], 1);
  EXPECT_EQ(request["fields"]["address"], 0x2A);
  EXPECT_EQ(request["checksum_ok"], true);
  const auto cut = nlohmann::json::parse(servo_trace::json_line(d.events[1]));
  EXPECT_EQ(cut["complete"], false);
  EXPECT_EQ(cut["expected_length"], 10);
  // The checksum byte never arrived, so there is no verdict to give, good or bad.
  EXPECT_FALSE(cut.contains("checksum_ok"));
  EXPECT_EQ(cut["reply_after_us"], 40);
}

TEST(TraceOutput, ACaptureReadsBackIntoTheSameTrace) {
  // A writable array, because mkstemp fills in the XXXXXX in place.
  char path[] = "/tmp/trace_capture_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<std::string> live;
  {
    // mkstemp has already created the file, hence kReplace. The inner scope destroys the writer
    // before the file is opened for reading.
    servo_trace::CaptureWriter writer(path, Protocol::kRs,
                                      servo_trace::CaptureWriter::Existing::kReplace);
    servo_trace::WireDecoder decoder(
        Protocol::kRs, [&](const Event& e) { live.push_back(servo_trace::text_line(e)); });
    // Each chunk goes to the file and to the live decoder with the same time, so the two traces
    // can be compared line for line.
    const auto both = [&](Direction dir, const Bytes& bytes, std::uint64_t t) {
      writer.chunk(dir, bytes, t);
      decoder.feed(dir, bytes, t);
    };
    both(Direction::kFromHost, kRsRead, 7);
    writer.rate(1000000, 9);
    decoder.rate(1000000, 9);
    both(Direction::kFromBus, {0x00}, 12);
    both(Direction::kFromBus, kRsReturn, 13);
    decoder.finish();
    ASSERT_TRUE(writer.flush());
  }
  std::FILE* file = std::fopen(path, "r");
  ASSERT_NE(file, nullptr);
  std::string error;
  // Takes the header line off the stream; read_capture goes on from there with the same FILE.
  const auto header = servo_trace::read_capture_header(file, error);
  ASSERT_TRUE(header) << error;
  EXPECT_EQ(header->protocol, Protocol::kRs);
  std::vector<std::string> again;
  servo_trace::WireDecoder decoder(
      Protocol::kRs, [&](const Event& e) { again.push_back(servo_trace::text_line(e)); });
  // The result holds a failure message, so an empty one means success.
  EXPECT_FALSE(servo_trace::read_capture(file, decoder));
  std::fclose(file);
  unlink(path);
  EXPECT_EQ(again, live);
  // The command, the rate change, the stray 00 and the return. Without this count, two empty
  // traces would also compare equal.
  EXPECT_EQ(live.size(), 4u);
}

TEST(TraceOutput, AMalformedCaptureIsRefusedWithItsLine) {
  // In turn: an odd number of hex digits, a time that is no number, an unknown direction, and a
  // rate that is no number.
  const char* cases[] = {"12 host FAA\n", "x host FA\n", "12 sideways FA\n", "12 rate fast\n"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    const std::string text = std::string("servo-tap capture 1 rs\n10 host FAAF\n") + line;
    // The stream reads from the string's own buffer, so text must outlive file; mode "r" does not
    // write to it, which is what allows the const_cast.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_TRUE(servo_trace::read_capture_header(file, error)) << error;
    Decoded d(Protocol::kRs);
    // FA AF is left pending as an unfinished packet and the test never calls finish, so the event
    // expected below has to come out of this call.
    const auto failure = servo_trace::read_capture(file, d.decoder);
    // Closed before the assertions, since a failing ASSERT would return and leak the stream.
    std::fclose(file);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("line 3"), std::string::npos) << *failure;
    // What came before the bad line is not lost.
    ASSERT_FALSE(d.events.empty());
  }
}

}  // namespace
}  // namespace trace_test
