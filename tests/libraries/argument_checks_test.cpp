// The argument checks of every operation, in their order: the first that
// fails stores its one flag and nothing reaches the line. A null handle wins
// over every other fault. The checks differ between the protocols where
// their limits do (RS refuses empty reads and writes; B3M limits a write's
// end, and allows empty packets).
#include <cstdint>
#include <functional>
#include <ostream>

#include "com_port.h"
#include "library_line.h"

namespace {

enum class Port { kNull, kClosed, kOpen };

// Its fields in the order a row reads, not packed.
struct CheckCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Port port;
  std::function<bool(ComPort*, std::uint16_t*)> call;
  std::uint16_t status;
};
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

using ArgumentChecks = OverCases<CheckCase>;

// A record whose device is not open; no operation may go past its checks.
ComPort closed_port() {
  ComPort p{};
  p.baud_rate = 115200;
  p.handle = plat::kInvalidHandle;
  return p;
}

TEST_P(ArgumentChecks, FirstFailingCheckAloneIsReported) {
  const CheckCase& c = GetParam();
  ComPort closed = closed_port();
  ComPort* port = c.port == Port::kNull ? nullptr : c.port == Port::kClosed ? &closed : port_;
  EXPECT_FALSE(c.call(port, &status_));
  EXPECT_EQ(status_, c.status);
  EXPECT_TRUE(scripted::events().empty());
}

std::uint8_t bytes[256] = {0x1E, 0x03, 0x02};
std::uint8_t* const kNone = nullptr;

auto tx(std::uint8_t command, std::int32_t length, const std::uint8_t* payload) {
  return [=](ComPort* p, std::uint16_t* s) {
    return linked().tx_packet(p, 1, command, payload, length, s);
  };
}
auto rx(std::uint8_t* buffer, std::int32_t size) {
  return [=](ComPort* p, std::uint16_t* s) {
    return linked().rx_packet(p, buffer, size, nullptr, 50, s);
  };
}
auto read_block(std::uint8_t id, std::int32_t length, std::uint8_t* destination) {
  return [=](ComPort* p, std::uint16_t* s) {
    return linked().read_block(p, id, 0x2A, destination, length, 50, s);
  };
}
auto read_word(std::uint8_t id, std::uint8_t* destination) {
  return [=](ComPort* p, std::uint16_t* s) {
    return linked().read_word(p, id, 0x2A, destination, 50, s);
  };
}
auto read_byte(std::uint8_t id, std::uint8_t* destination) {
  return [=](ComPort* p, std::uint16_t* s) {
    return linked().read_byte(p, id, 0x2A, destination, 50, s);
  };
}
auto write_block(std::uint8_t address, std::int32_t length, const std::uint8_t* source) {
  return [=](ComPort* p, std::uint16_t* s) {
    return linked().write_block(p, 1, address, source, length, 50, s);
  };
}
auto write_sync(std::int32_t length, const std::uint8_t* payload) {
  return [=](ComPort* p, std::uint16_t* s) { return linked().write_sync(p, payload, length, s); };
}
bool write_word(ComPort* p, std::uint16_t* s) {
  return linked().write_word(p, 1, 0x2A, 0x1234, 50, s);
}
bool write_byte(ComPort* p, std::uint16_t* s) {
  return linked().write_byte(p, 1, 0x2A, 0x12, 50, s);
}
bool ping(ComPort* p, std::uint16_t* s) {
  return linked().ping(p, 1, 50, s);
}

const CheckCase kCases[] = {
    {kRs, "TxNullHandle", Port::kNull, tx(0x0F, 2, kNone), NullHandle},
    {kRs, "TxNullHandleAndBadLength", Port::kNull, tx(0x0F, 181, bytes), NullHandle},
    {kRs, "TxClosed", Port::kClosed, tx(0x0F, 2, kNone), PortError},
    {kRs, "TxTooShort", Port::kOpen, tx(0x0F, 2, kNone), LengthError},
    {kRs, "TxTooLong", Port::kOpen, tx(0x0F, 181, bytes), LengthError},
    {kRs, "TxNullPayload", Port::kOpen, tx(0x0F, 3, kNone), PortError},

    {kRs, "RxNullHandle", Port::kNull, rx(kNone, 0), NullHandle},
    {kRs, "RxClosed", Port::kClosed, rx(kNone, 0), PortError},
    {kRs, "RxNullBuffer", Port::kOpen, rx(kNone, 0), PortError},
    {kRs, "RxBufferBelowHeader", Port::kOpen, rx(bytes, 5), HeaderError},

    {kRs, "ReadNullHandle", Port::kNull, read_block(0xFF, 0, kNone), NullHandle},
    {kRs, "ReadClosed", Port::kClosed, read_block(0xFF, 0, kNone), PortError},
    {kRs, "ReadBroadcast", Port::kOpen, read_block(0xFF, 0, kNone), BroadcastRead},
    {kRs, "ReadNothing", Port::kOpen, read_block(1, 0, kNone), LengthError},
    {kRs, "ReadTooLong", Port::kOpen, read_block(1, 181, bytes), LengthError},
    {kRs, "ReadNullDestination", Port::kOpen, read_block(1, 1, kNone), PortError},
    {kRs, "ReadWordNullHandle", Port::kNull, read_word(0xFF, kNone), NullHandle},
    {kRs, "ReadWordBroadcast", Port::kOpen, read_word(0xFF, kNone), BroadcastRead},
    {kRs, "ReadWordNullDestination", Port::kOpen, read_word(1, kNone), PortError},
    {kRs, "ReadByteNullHandle", Port::kNull, read_byte(0xFF, kNone), NullHandle},
    {kRs, "ReadByteBroadcast", Port::kOpen, read_byte(0xFF, kNone), BroadcastRead},
    {kRs, "ReadByteNullDestination", Port::kOpen, read_byte(1, kNone), PortError},

    {kRs, "WriteNullHandle", Port::kNull, write_block(0x2A, 0, kNone), NullHandle},
    {kRs, "WriteClosed", Port::kClosed, write_block(0x2A, 0, kNone), PortError},
    {kRs, "WriteNothing", Port::kOpen, write_block(0x2A, 0, kNone), LengthError},
    {kRs, "WriteTooLong", Port::kOpen, write_block(0x2A, 181, bytes), LengthError},
    {kRs, "WriteNullSource", Port::kOpen, write_block(0x2A, 1, kNone), PortError},
    {kRs, "WriteWordNullHandle", Port::kNull, write_word, NullHandle},
    {kRs, "WriteWordClosed", Port::kClosed, write_word, PortError},
    {kRs, "WriteByteNullHandle", Port::kNull, write_byte, NullHandle},
    {kRs, "WriteByteClosed", Port::kClosed, write_byte, PortError},

    {kRs, "PingNullHandle", Port::kNull, ping, NullHandle},
    {kRs, "PingClosed", Port::kClosed, ping, PortError},

    {kRs, "SyncNullHandle", Port::kNull, write_sync(2, kNone), NullHandle},
    {kRs, "SyncClosed", Port::kClosed, write_sync(2, kNone), PortError},
    {kRs, "SyncTooShort", Port::kOpen, write_sync(2, kNone), LengthError},
    {kRs, "SyncTooLong", Port::kOpen, write_sync(181, kNone), LengthError},
    {kRs, "SyncNullPayload", Port::kOpen, write_sync(9, kNone), PortError},
    {kRs, "SyncSizeFields", Port::kOpen, write_sync(10, bytes), LengthError},

    {kB3m, "TxNullHandle", Port::kNull, tx(3, 2, bytes), NullHandle},
    {kB3m, "TxNullHandleAndBadLength", Port::kNull, tx(3, 251, bytes), NullHandle},
    {kB3m, "TxClosed", Port::kClosed, tx(3, 2, kNone), PortError},
    {kB3m, "TxBadLengthBeforeNullPayload", Port::kOpen, tx(3, 251, kNone), LengthError},
    {kB3m, "TxNullPayload", Port::kOpen, tx(3, 1, kNone), PortError},

    {kB3m, "RxNullHandle", Port::kNull, rx(bytes, 7), NullHandle},
    {kB3m, "RxClosed", Port::kClosed, rx(bytes, 7), PortError},
    {kB3m, "RxNullBufferBeforeSize", Port::kOpen, rx(kNone, 0), PortError},
    {kB3m, "RxZeroSize", Port::kOpen, rx(bytes, 0), HeaderError},
    {kB3m, "RxNegativeSize", Port::kOpen, rx(bytes, -1), HeaderError},

    {kB3m, "ReadNullHandle", Port::kNull, read_block(1, 2, bytes), NullHandle},
    {kB3m, "ReadClosedBroadcast", Port::kClosed, read_block(255, 2, bytes), PortError},
    {kB3m, "ReadBroadcastBeforeLength", Port::kOpen, read_block(255, 248, kNone), BroadcastRead},
    {kB3m, "ReadLengthBeforeNullDestination", Port::kOpen, read_block(1, 248, kNone), LengthError},
    {kB3m, "ReadNullDestination", Port::kOpen, read_block(1, 1, kNone), PortError},
    {kB3m, "ReadWordNullDestination", Port::kOpen, read_word(1, kNone), PortError},
    {kB3m, "ReadByteNullDestination", Port::kOpen, read_byte(1, kNone), PortError},
    {kB3m, "ReadWordNullHandle", Port::kNull, read_word(0xFF, kNone), NullHandle},
    {kB3m, "ReadWordBroadcast", Port::kOpen, read_word(0xFF, kNone), BroadcastRead},
    {kB3m, "ReadByteNullHandle", Port::kNull, read_byte(0xFF, kNone), NullHandle},
    {kB3m, "ReadByteBroadcast", Port::kOpen, read_byte(0xFF, kNone), BroadcastRead},

    {kB3m, "WriteNullHandle", Port::kNull, write_block(0, 2, bytes), NullHandle},
    {kB3m, "WriteClosed", Port::kClosed, write_block(0, 2, bytes), PortError},
    {kB3m, "WriteLengthBeforeNullSource", Port::kOpen, write_block(240, 8, kNone), LengthError},
    {kB3m, "WriteNullSource", Port::kOpen, write_block(0, 1, kNone), PortError},
    {kB3m, "WriteWordClosed", Port::kClosed, write_word, PortError},
    {kB3m, "WriteWordNullHandle", Port::kNull, write_word, NullHandle},
    {kB3m, "WriteByteNullHandle", Port::kNull, write_byte, NullHandle},
    {kB3m, "WriteByteClosed", Port::kClosed, write_byte, PortError},

    {kB3m, "PingNullHandle", Port::kNull, ping, NullHandle},
    {kB3m, "PingClosed", Port::kClosed, ping, PortError},

    {kB3m, "SyncNullHandle", Port::kNull, write_sync(3, bytes), NullHandle},
    {kB3m, "SyncClosed", Port::kClosed, write_sync(8, bytes), PortError},
    {kB3m, "SyncLengthBeforeNullPayload", Port::kOpen, write_sync(3, kNone), LengthError},
    {kB3m, "SyncNullPayload", Port::kOpen, write_sync(8, kNone), PortError},
};

INSTANTIATE_TEST_SUITE_P(Libraries, ArgumentChecks, ::testing::ValuesIn(cases_of(kCases)),
                         LinkedCaseName());

}  // namespace
