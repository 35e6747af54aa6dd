// The synchronised write: one packet of the host's payload, which every
// servo named in it takes and none answers; refused before anything is sent
// when the payload's length does not fit.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

namespace {

struct SentCase {
  servo_sim::Protocol protocol;
  const char* name;
  Bytes payload;
  Bytes packet;
};
void PrintTo(const SentCase& c, std::ostream* os) {
  *os << c.name;
}

Bytes rs_sync_packet(const Bytes& payload) {
  Bytes p = {0xFA, 0xAF, 0x00, 0x00};
  p.insert(p.end(), payload.begin(), payload.end());
  p.push_back(0);
  p.back() = oracle::rs::checksum_of(p);
  return p;
}

// RS sends the payload to ID 0 with no reply asked for; B3M takes the
// payload's first byte as the ID and the rest as the write's payload.
const SentCase kSent[] = {
    // Address 0x1E, three bytes per servo, two servos: ID and a word each.
    {kRs,
     "ToIdZero",
     {0x1E, 0x03, 0x02, 0x01, 0x10, 0x27, 0x02, 0xE8, 0x03},
     rs_sync_packet({0x1E, 0x03, 0x02, 0x01, 0x10, 0x27, 0x02, 0xE8, 0x03})},
    {kB3m,
     "FirstByteIsTheId",
     {0xFF, 0x01, 0x02, 0x02, 0x03, 0x28, 0x01},
     command_packet(0x04, 0xFF, {0x01, 0x02, 0x02, 0x03, 0x28, 0x01})},
    // The layouts the headers give hosts, their examples byte for byte.
    {kRs,
     "HeaderExample",
     {0x1E, 0x03, 0x02, 0x01, 0x41, 0x00, 0x02, 0x42, 0x00},
     {0xFA, 0xAF, 0x00, RS_FLAG_NO_REPLY, 0x1E, 0x03, 0x02, 0x01, 0x41, 0x00, 0x02, 0x42, 0x00,
      0x1F}},
    {kB3m,
     "HeaderExample",
     {0x01, 0x51, 0x02, 0x52, 0x2C, 0x02},
     {0x0A, B3M_COMMAND_WRITE, 0x80, 0x01, 0x51, 0x02, 0x52, 0x2C, 0x02, 0x62}},
};

using WriteSync = OverCases<SentCase>;

TEST_P(WriteSync, SendsOnePacketAndReadsNothing) {
  const SentCase& c = GetParam();
  EXPECT_TRUE(linked().write_sync(port_, c.payload.data(),
                                  static_cast<std::int32_t>(c.payload.size()), &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{c.packet});
  EXPECT_EQ(reads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, WriteSync, ::testing::ValuesIn(cases_of(kSent)),
                         LinkedCaseName());

struct LengthCase {
  servo_sim::Protocol protocol;
  const char* name;
  // The payload's first bytes (the rest are 0x11), and its length.
  Bytes head;
  std::int32_t length;
  bool sent;
  // The bytes the packet adds to the payload.
  std::size_t framing;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

// RS: the size fields (bytes per servo, servos) must give the length, and the
// packet's payload is at most 180 bytes. B3M: an ID and more than two bytes,
// at most 251 (the ID byte and the longest packet payload).
const LengthCase kLengths[] = {
    {kRs, "TwoServosOfThree", {0, 3, 2}, 9, true, 5},
    {kRs, "OneByteMore", {0, 3, 2}, 10, false, 5},
    {kRs, "OneByteLess", {0, 3, 2}, 8, false, 5},
    {kRs, "FiveServosOfNone", {0, 0, 5}, 3, true, 5},
    {kRs, "OneServoOf177", {0, 177, 1}, 180, true, 5},
    {kRs, "OneServoOf178", {0, 178, 1}, 181, false, 5},
    // 255 * 255 is 1 in a byte: a product kept in a byte would accept 4.
    {kRs, "ProductPastAByte", {0, 255, 255}, 4, false, 5},
    {kB3m, "ThreeBytes", {}, 3, false, 4},
    {kB3m, "FourBytes", {}, 4, true, 4},
    {kB3m, "251Bytes", {}, 251, true, 4},
    {kB3m, "252Bytes", {}, 252, false, 4},
    {kB3m, "Nothing", {}, 0, false, 4},
    {kB3m, "Negative", {}, -4, false, 4},
};

using WriteSyncLength = OverCases<LengthCase>;

// The status word is cleared first, so a refused length still replaces it
// with the one flag.
TEST_P(WriteSyncLength, IsCheckedBeforeAnythingIsSent) {
  const LengthCase& c = GetParam();
  Bytes payload(300, 0x11);
  std::copy(c.head.begin(), c.head.end(), payload.begin());
  EXPECT_EQ(linked().write_sync(port_, payload.data(), c.length, &status_), c.sent);
  EXPECT_EQ(status_, c.sent ? 0 : LengthError);
  ASSERT_EQ(writes().size(), c.sent ? 1u : 0u);
  if (c.sent) {
    EXPECT_EQ(writes()[0].size(), static_cast<std::size_t>(c.length) + c.framing);
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, WriteSyncLength, ::testing::ValuesIn(cases_of(kLengths)),
                         LinkedCaseName());

// A payload whose last byte ends a readable page: reading past it faults.
class ShortSyncPayload : public OverLibraries {
 protected:
  void SetUp() override {
    OverLibraries::SetUp();
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    pages_ = static_cast<std::uint8_t*>(p);
    ASSERT_EQ(mprotect(pages_ + page_, page_, PROT_NONE), 0);
    std::memset(pages_, 0x01, page_);
  }
  void TearDown() override {
    if (pages_ != nullptr) munmap(pages_, 2 * page_);
    OverLibraries::TearDown();
  }
  const std::uint8_t* ending_at_page(std::size_t length) const { return pages_ + page_ - length; }

  std::size_t page_ = 0;
  std::uint8_t* pages_ = nullptr;
};

TEST_P(ShortSyncPayload, IsRefusedWithoutReadingPastIt) {
  for (const std::int32_t length : {0, 1, 2}) {
    SCOPED_TRACE(length);
    status_ = 0xFFFF;
    EXPECT_FALSE(linked().write_sync(port_, ending_at_page(static_cast<std::size_t>(length)),
                                     length, &status_));
    EXPECT_EQ(status_, LengthError);
  }
  EXPECT_TRUE(writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Libraries, ShortSyncPayload, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

using WriteSyncLine = OverLibraries;

TEST_P(WriteSyncLine, FailedWriteIsReported) {
  scripted::refuse(scripted::Call::kWrite);
  const std::uint8_t payload[] = {0x1E, 0x01, 0x02, 0x01, 0x05};
  EXPECT_FALSE(linked().write_sync(port_, payload, 5, &status_));
  EXPECT_EQ(status_, PortError);
}

INSTANTIATE_TEST_SUITE_P(Libraries, WriteSyncLine, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
