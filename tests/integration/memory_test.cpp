// Reads and writes of servo memory at each width: what the host gets back and
// what the servos hold afterwards.
#include <algorithm>
#include <iterator>
#include <ostream>

#include "bus_test.h"

namespace {

// A byte, a word, or a block of `length` bytes; a length of 0 stands for the
// longest block the library takes in that direction.
struct Access {
  const char* name;
  std::uint8_t address;
  std::int32_t length;
};

void PrintTo(const Access& c, std::ostream* os) {
  *os << c.name;
}

class MemoryAccess : public BusTest, public ::testing::WithParamInterface<Access> {
 protected:
  std::int32_t read_length() const {
    return GetParam().length != 0 ? GetParam().length : linked().longest_read;
  }
  std::int32_t write_length() const {
    return GetParam().length != 0 ? GetParam().length : linked().longest_write;
  }

  // Through the byte or word operation where the width has one.
  bool read(std::uint8_t id, std::uint8_t* destination) {
    const std::uint8_t address = GetParam().address;
    switch (read_length()) {
      case 1:
        return linked().read_byte(port_, id, address, destination, kBudgetMs, &status_);
      case 2:
        return linked().read_word(port_, id, address, destination, kBudgetMs, &status_);
      default:
        return linked().read_block(port_, id, address, destination, read_length(), kBudgetMs,
                                   &status_);
    }
  }
  bool write(std::uint8_t id, const Bytes& data) {
    const std::uint8_t address = GetParam().address;
    switch (data.size()) {
      case 1:
        return linked().write_byte(port_, id, address, data[0], kBudgetMs, &status_);
      case 2:
        // Low byte first on the line, so the servo holds data[0], data[1].
        return linked().write_word(port_, id, address,
                                   static_cast<std::uint16_t>(data[0] | data[1] << 8), kBudgetMs,
                                   &status_);
      default:
        return linked().write_block(port_, id, address, data.data(),
                                    static_cast<std::int32_t>(data.size()), kBudgetMs, &status_);
    }
  }
  Bytes held(std::uint8_t id, std::size_t length) const {
    return bus_.memory(id, GetParam().address, length);
  }
};

TEST_P(MemoryAccess, ReadBringsTheServosBytesInTheirOrder) {
  const auto length = static_cast<std::size_t>(read_length());
  for (std::uint8_t id : kServoIds) bus_.set_memory(id, GetParam().address, pattern(id, length));
  // One byte more than asked for, to see that nothing is written past it.
  Bytes destination(length + 1, 0xEE);
  EXPECT_TRUE(read(3, destination.data()));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(destination.begin(), destination.end() - 1), pattern(3, length));
  EXPECT_EQ(destination.back(), 0xEE);
}

TEST_P(MemoryAccess, WriteLandsInThatServoAlone) {
  const Bytes data = pattern(2, static_cast<std::size_t>(write_length()));
  EXPECT_TRUE(write(2, data));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(held(2, data.size()), data);
  for (std::uint8_t other : {1, 3, 4}) EXPECT_EQ(held(other, data.size()), Bytes(data.size(), 0));
}

TEST_P(MemoryAccess, BroadcastWriteLandsInEveryServoWithoutWaiting) {
  // Bytes that are no servo's own pattern.
  const Bytes data = pattern(9, static_cast<std::size_t>(write_length()));
  bool ok = false;
  // No servo answers a broadcast: waiting for a reply would spend the budget.
  const double elapsed = elapsed_ms([&] { return write(kBroadcastId, data); }, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(status_, 0);
  EXPECT_LT(elapsed, kBudgetMs / 2.0);
  for (std::uint8_t id : kServoIds) {
    SCOPED_TRACE(static_cast<int>(id));
    // Read back through the library: its reply also shows the bus has applied
    // the broadcast, which came before the read on the line.
    Bytes back(data.size());
    status_ = 0xFFFF;
    EXPECT_TRUE(linked().read_block(port_, id, GetParam().address, back.data(),
                                    static_cast<std::int32_t>(back.size()), kBudgetMs, &status_));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(held(id, data.size()), data);
  }
}

const Access kAccesses[] = {
    {"byte", 0x30, 1},
    {"word", 0x2A, 2},
    {"block", 0x10, 16},
    {"longest_block", 0x00, 0},
};

INSTANTIATE_TEST_SUITE_P(Libraries, MemoryAccess, ::testing::ValuesIn(kAccesses), LinkedCaseName());

using MemoryEnd = BusOverLibraries;

TEST_P(MemoryEnd, ShortReplyFromPastTheLastAddressIsALengthError) {
  // The servo's memory ends at address 255, so it answers with 6 of the 10
  // bytes asked for.
  bus_.set_memory(1, 250, pattern(1, 6));
  std::uint8_t destination[10];
  std::fill(std::begin(destination), std::end(destination), 0xEE);
  EXPECT_FALSE(linked().read_block(port_, 1, 250, destination, 10, kBudgetMs, &status_));
  EXPECT_EQ(status_, LengthError);
  EXPECT_EQ(Bytes(std::begin(destination), std::end(destination)), Bytes(10, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(Libraries, MemoryEnd, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
