// The synchronised write: the host's payload sent unchanged to every servo,
// once its size fields agree with its length.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rs_line.h"

namespace {

using WriteSync = RsLine;

TEST_F(WriteSync, SendsThePayloadToIdZeroAndReadsNothing) {
  // Address 0x1E, three bytes per servo, two servos: ID and a word each.
  const std::uint8_t payload[] = {0x1E, 0x03, 0x02, 0x01, 0x10, 0x27, 0x02, 0xE8, 0x03};
  EXPECT_TRUE(RS_WriteSyncData(port_, payload, 9, &status_));
  EXPECT_EQ(status_, 0);
  Bytes expected = {0xFA, 0xAF, 0x00, 0x00};
  expected.insert(expected.end(), payload, payload + 9);
  expected.push_back(0x1E ^ 0x03 ^ 0x02 ^ 0x01 ^ 0x10 ^ 0x27 ^ 0x02 ^ 0xE8 ^ 0x03);
  EXPECT_EQ(writes(), std::vector<Bytes>{expected});
  EXPECT_EQ(writes()[0].size(), 14u);
  EXPECT_EQ(reads(), 0u);
}

// The layout the header gives hosts, its example byte for byte.
TEST_F(WriteSync, HeaderExampleGoesOutAsDocumented) {
  const std::uint8_t payload[] = {0x1E, 0x03, 0x02, 0x01, 0x41, 0x00, 0x02, 0x42, 0x00};
  EXPECT_TRUE(RS_WriteSyncData(port_, payload, 9, &status_));
  const Bytes expected = {
      0xFA, 0xAF, 0x00, RS_FLAG_NO_REPLY, 0x1E, 0x03, 0x02, 0x01, 0x41, 0x00, 0x02,
      0x42, 0x00, 0x1F};
  EXPECT_EQ(writes(), std::vector<Bytes>{expected});
}

TEST_F(WriteSync, SizeFieldsMustGiveTheLength) {
  struct Case {
    std::int32_t length;
    std::uint8_t part;
    std::uint8_t servos;
    bool sent;
  };
  const Case cases[] = {
      {9, 3, 2, true},
      {10, 3, 2, false},
      {8, 3, 2, false},
      {3, 0, 5, true},
      {180, 177, 1, true},
      {181, 178, 1, false},
      // 255 * 255 is 1 in a byte: a product kept in a byte would accept 4.
      {4, 255, 255, false},
  };
  std::uint8_t payload[200] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.part} << " x " << int{c.servos} << ", " << c.length);
    scripted::clear_events();
    payload[1] = c.part;
    payload[2] = c.servos;
    status_ = 0xFFFF;
    EXPECT_EQ(RS_WriteSyncData(port_, payload, c.length, &status_), c.sent);
    EXPECT_EQ(status_, c.sent ? 0 : LengthError);
    EXPECT_EQ(writes().size(), c.sent ? 1u : 0u);
  }
}

// A payload whose last byte ends a readable page: reading past it faults.
class ShortSyncPayload : public RsLine {
 protected:
  void SetUp() override {
    RsLine::SetUp();
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    pages_ = static_cast<std::uint8_t*>(p);
    ASSERT_EQ(mprotect(pages_ + page_, page_, PROT_NONE), 0);
    std::memset(pages_, 0x01, page_);
  }
  void TearDown() override {
    if (pages_ != nullptr) munmap(pages_, 2 * page_);
    RsLine::TearDown();
  }
  const std::uint8_t* ending_at_page(std::size_t length) const { return pages_ + page_ - length; }

  std::size_t page_ = 0;
  std::uint8_t* pages_ = nullptr;
};

TEST_F(ShortSyncPayload, IsRefusedWithoutReadingPastIt) {
  for (const std::int32_t length : {0, 1, 2}) {
    SCOPED_TRACE(length);
    status_ = 0xFFFF;
    EXPECT_FALSE(RS_WriteSyncData(port_, ending_at_page(static_cast<std::size_t>(length)), length,
                                  &status_));
    EXPECT_EQ(status_, LengthError);
  }
  EXPECT_TRUE(writes().empty());
}

}  // namespace
