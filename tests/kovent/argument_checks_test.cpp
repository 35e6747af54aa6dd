// The argument checks of every operation, in their order: the first that
// fails stores its one flag and nothing reaches the line. A null handle wins
// over every other fault.
#include <cstdint>
#include <functional>
#include <string>

#include "com_port.h"
#include "rs_line.h"

namespace {

// The state of the handle a case passes: no record at all, a record without an open device, or the
// fixture's working port.
enum class Port { kNull, kClosed, kOpen };

// The port is kept as an enum and not as a pointer because the table is built before a fixture
// exists; port_of turns it into a pointer once the test runs.
struct CheckCase {
  const char* name;
  Port port;
  // Takes just the port and the status; the operation's other arguments are already bound by the
  // helpers below.
  std::function<bool(ComPort*, std::uint16_t*)> call;
  std::uint16_t status;
};

class ArgumentChecks : public RsLine, public ::testing::WithParamInterface<CheckCase> {
 protected:
  ComPort* port_of(Port p) {
    switch (p) {
      case Port::kNull:
        return nullptr;
      case Port::kClosed:
        return &closed_;
      case Port::kOpen:
        break;
    }
    return port_;
  }
  // A record whose device is not open; no operation may go past its checks.
  ComPort closed_ = [] {
    // The braces initialise the whole record, so the invalid handle is what marks it as closed.
    ComPort p{};
    p.handle = plat::kInvalidHandle;
    return p;
  }();
};

// The status is compared for equality, so a second flag set beside the expected one fails the
// case, and the empty event list shows that the operation stopped before it touched the line.
TEST_P(ArgumentChecks, FirstFailingCheckAloneIsReported) {
  const CheckCase& c = GetParam();
  EXPECT_FALSE(c.call(port_of(c.port), &status_));
  EXPECT_EQ(status_, c.status);
  EXPECT_TRUE(scripted::events().empty());
}

// Large enough for the 181-byte lengths that must be refused. Its first bytes also serve as a
// synchronised write's head: address 0x1E, parts of 3 bytes, 2 servos. That calls for 3 + 2 * 3 =
// 9 bytes, so SyncSizeFields passes 10 to make the fields disagree with the length.
std::uint8_t bytes[256] = {0x1E, 0x03, 0x02};
std::uint8_t* const kNone = nullptr;

// The lambda copies its arguments, since it runs long after this helper has returned. A length of
// 2 with a null payload breaks two rules at once, and the LengthError expected for it proves the
// length is checked before the pointer.
auto tx(std::int32_t length, const std::uint8_t* payload) {
  return [=](ComPort* p, std::uint16_t* s) { return RS_TxPacket(p, 1, 0x0F, payload, length, s); };
}
// Here the pointer comes before the size: a null buffer of size 0 gives PortError. A size of 5 is
// one byte short of the 6-byte header and gives HeaderError.
auto rx(std::uint8_t* buffer, std::int32_t size) {
  return [=](ComPort* p, std::uint16_t* s) { return RS_RxPacket(p, buffer, size, nullptr, 50, s); };
}
// The cases fix the order as handle, open device, broadcast ID, length, destination. ID 0xFF with
// length 0 and a null destination breaks the last three together and must report BroadcastRead.
auto read_block(std::uint8_t id, std::int32_t length, std::uint8_t* destination) {
  return [=](ComPort* p, std::uint16_t* s) {
    return RS_ReadBlockData(p, id, 0x2A, destination, length, 50, s);
  };
}
// The length is implied by the operation, so after the broadcast check the destination is the next
// thing that can fail.
auto read_word(std::uint8_t id, std::uint8_t* destination) {
  return [=](ComPort* p, std::uint16_t* s) {
    return RS_ReadWordData(p, id, 0x2A, destination, 50, s);
  };
}
auto read_byte(std::uint8_t id, std::uint8_t* destination) {
  return [=](ComPort* p, std::uint16_t* s) {
    return RS_ReadByteData(p, id, 0x2A, destination, 50, s);
  };
}
// The ID is fixed at 1, as no write case here depends on it; the length is checked before the
// source, so length 0 with a null source reports LengthError.
auto write_block(std::int32_t length, const std::uint8_t* source) {
  return [=](ComPort* p, std::uint16_t* s) {
    return RS_WriteBlockData(p, 1, 0x2A, source, length, 50, s);
  };
}
// Three checks in a row: the length range, then the null payload, then the size fields. The
// pointer has to be checked before the fields because they are read from the payload itself.
auto write_sync(std::int32_t length, const std::uint8_t* payload) {
  return [=](ComPort* p, std::uint16_t* s) { return RS_WriteSyncData(p, payload, length, s); };
}
// With the value passed directly there is no pointer or length to get wrong, so just the handle
// checks apply and a plain function is enough.
bool write_word(ComPort* p, std::uint16_t* s) {
  return RS_WriteWordData(p, 1, 0x2A, 0x1234, 50, s);
}
bool write_byte(ComPort* p, std::uint16_t* s) {
  return RS_WriteByteData(p, 1, 0x2A, 0x12, 50, s);
}
bool ping(ComPort* p, std::uint16_t* s) {
  return RS_Ping(p, 1, 50, s);
}

// Within a group, a row repairs the fault that the row before it reported and leaves later ones in
// place, so the rows together pin the order of the checks. A new check belongs in the table at the
// position where the library makes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentChecks,
    ::testing::Values(
        CheckCase{"TxNullHandle", Port::kNull, tx(2, kNone), NullHandle},
        CheckCase{"TxClosed", Port::kClosed, tx(2, kNone), PortError},
        CheckCase{"TxTooShort", Port::kOpen, tx(2, kNone), LengthError},
        CheckCase{"TxTooLong", Port::kOpen, tx(181, bytes), LengthError},
        CheckCase{"TxNullPayload", Port::kOpen, tx(3, kNone), PortError},

        CheckCase{"RxNullHandle", Port::kNull, rx(kNone, 0), NullHandle},
        CheckCase{"RxClosed", Port::kClosed, rx(kNone, 0), PortError},
        CheckCase{"RxNullBuffer", Port::kOpen, rx(kNone, 0), PortError},
        CheckCase{"RxBufferBelowHeader", Port::kOpen, rx(bytes, 5), HeaderError},

        CheckCase{"ReadNullHandle", Port::kNull, read_block(0xFF, 0, kNone), NullHandle},
        CheckCase{"ReadClosed", Port::kClosed, read_block(0xFF, 0, kNone), PortError},
        CheckCase{"ReadBroadcast", Port::kOpen, read_block(0xFF, 0, kNone), BroadcastRead},
        CheckCase{"ReadNothing", Port::kOpen, read_block(1, 0, kNone), LengthError},
        CheckCase{"ReadTooLong", Port::kOpen, read_block(1, 181, bytes), LengthError},
        CheckCase{"ReadNullDestination", Port::kOpen, read_block(1, 1, kNone), PortError},
        CheckCase{"ReadWordNullHandle", Port::kNull, read_word(0xFF, kNone), NullHandle},
        CheckCase{"ReadWordBroadcast", Port::kOpen, read_word(0xFF, kNone), BroadcastRead},
        CheckCase{"ReadWordNullDestination", Port::kOpen, read_word(1, kNone), PortError},
        CheckCase{"ReadByteNullHandle", Port::kNull, read_byte(0xFF, kNone), NullHandle},
        CheckCase{"ReadByteBroadcast", Port::kOpen, read_byte(0xFF, kNone), BroadcastRead},
        CheckCase{"ReadByteNullDestination", Port::kOpen, read_byte(1, kNone), PortError},

        CheckCase{"WriteNullHandle", Port::kNull, write_block(0, kNone), NullHandle},
        CheckCase{"WriteClosed", Port::kClosed, write_block(0, kNone), PortError},
        CheckCase{"WriteNothing", Port::kOpen, write_block(0, kNone), LengthError},
        CheckCase{"WriteTooLong", Port::kOpen, write_block(181, bytes), LengthError},
        CheckCase{"WriteNullSource", Port::kOpen, write_block(1, kNone), PortError},
        CheckCase{"WriteWordNullHandle", Port::kNull, write_word, NullHandle},
        CheckCase{"WriteWordClosed", Port::kClosed, write_word, PortError},
        CheckCase{"WriteByteNullHandle", Port::kNull, write_byte, NullHandle},
        CheckCase{"WriteByteClosed", Port::kClosed, write_byte, PortError},

        CheckCase{"PingNullHandle", Port::kNull, ping, NullHandle},
        CheckCase{"PingClosed", Port::kClosed, ping, PortError},

        CheckCase{"SyncNullHandle", Port::kNull, write_sync(2, kNone), NullHandle},
        CheckCase{"SyncClosed", Port::kClosed, write_sync(2, kNone), PortError},
        CheckCase{"SyncTooShort", Port::kOpen, write_sync(2, kNone), LengthError},
        CheckCase{"SyncTooLong", Port::kOpen, write_sync(181, kNone), LengthError},
        CheckCase{"SyncNullPayload", Port::kOpen, write_sync(9, kNone), PortError},
        CheckCase{"SyncSizeFields", Port::kOpen, write_sync(10, bytes), LengthError}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
