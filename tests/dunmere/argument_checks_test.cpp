// Every operation's argument checks: each failing check stores its one flag,
// the first that fails wins, and nothing reaches the line.
#include <functional>
#include <string>

#include "b3m_line.h"
#include "com_port.h"

namespace {

// A case names the state of its port, not a pointer: the table is built before any fixture exists,
// and the closed and the open port both belong to the fixture.
enum class PortKind { kNull, kClosed, kOpen };

// One refused call. The expected word is compared whole, so a second flag stored beside the right
// one fails the case too.
struct CheckCase {
  const char* name;
  PortKind port;
  std::uint16_t expected;
  std::function<bool(ComPort*, std::uint16_t*)> call;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name; a std::function
// has no stream output, so the struct would otherwise show as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentChecks : public B3mLine, public ::testing::WithParamInterface<CheckCase> {
 protected:
  // Turns a case's port kind into the pointer the operation gets, once the fixture's members
  // exist.
  ComPort* port_of(PortKind kind) {
    switch (kind) {
      case PortKind::kNull:
        return nullptr;
      case PortKind::kClosed:
        return &closed_;
      case PortKind::kOpen:
        return port_;
    }
    // Not reached for the three enumerators; it gives the function a value on every path, as the
    // switch has no default.
    return nullptr;
  }

  // A record whose device is not open.
  ComPort closed_{{}, 115200, plat::kInvalidHandle, {}, {}};
};

// The event log must be empty, which asks more than no write: clearing errors, purging or reading
// would each leave an event as well.
TEST_P(ArgumentChecks, RefuseBeforeAnythingMoves) {
  const CheckCase& c = GetParam();
  EXPECT_FALSE(c.call(port_of(c.port), &status_));
  EXPECT_EQ(status_, c.expected);
  EXPECT_TRUE(scripted::events().empty());
}

// A real address for the cases whose pointer is not at fault. Its contents play no part, since
// each call is refused before it sends or stores anything.
std::uint8_t buffer[256] = {};
// Typed, and at namespace scope, so the captureless lambdas below can pass it as a payload, source
// or destination.
std::uint8_t* const kNone = nullptr;

// Cases that break two rules at once pin the order of the checks: port null, port closed,
// broadcast ID, length, then data pointer. ReadBroadcastBeforeLength passes ID 255, length 248 and
// a null destination, and only BroadcastRead may come back. WriteLengthBeforeNullSource starts at
// 240 and asks for 8 bytes, so it would end at 248, past the limit, and LengthError wins over the
// null source. B3M_RxPacket differs: its null buffer is found before its bad size.
const CheckCase kCases[] = {
    {"TxNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, buffer, 2, s); }},
    {"TxNullPortAndBadLength", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, buffer, 251, s); }},
    {"TxClosed", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, kNone, 2, s); }},
    {"TxBadLengthBeforeNullPayload", PortKind::kOpen, LengthError,
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, kNone, 251, s); }},
    {"TxNullPayload", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, kNone, 1, s); }},

    {"RxNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_RxPacket(p, buffer, 7, nullptr, 100, s); }},
    {"RxClosed", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_RxPacket(p, buffer, 7, nullptr, 100, s); }},
    {"RxNullBufferBeforeSize", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_RxPacket(p, kNone, 0, nullptr, 100, s); }},
    {"RxZeroSize", PortKind::kOpen, HeaderError,
     [](ComPort* p, std::uint16_t* s) { return B3M_RxPacket(p, buffer, 0, nullptr, 100, s); }},
    {"RxNegativeSize", PortKind::kOpen, HeaderError,
     [](ComPort* p, std::uint16_t* s) { return B3M_RxPacket(p, buffer, -1, nullptr, 100, s); }},

    {"ReadNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadBlockData(p, 1, 0, buffer, 2, 100, s); }},
    {"ReadClosedBroadcast", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadBlockData(p, 255, 0, buffer, 2, 100, s); }},
    {"ReadBroadcastBeforeLength", PortKind::kOpen, BroadcastRead,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadBlockData(p, 255, 0, kNone, 248, 100, s); }},
    {"ReadLengthBeforeNullDestination", PortKind::kOpen, LengthError,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadBlockData(p, 1, 0, kNone, 248, 100, s); }},
    {"ReadNullDestination", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadBlockData(p, 1, 0, kNone, 1, 100, s); }},
    {"ReadWordNullDestination", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadWordData(p, 1, 0, kNone, 100, s); }},
    {"ReadByteNullDestination", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadByteData(p, 1, 0, kNone, 100, s); }},

    {"WriteNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteBlockData(p, 1, 0, buffer, 2, 100, s); }},
    {"WriteClosed", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteBlockData(p, 1, 0, buffer, 2, 100, s); }},
    {"WriteLengthBeforeNullSource", PortKind::kOpen, LengthError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteBlockData(p, 1, 240, kNone, 8, 100, s); }},
    {"WriteNullSource", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteBlockData(p, 1, 0, kNone, 1, 100, s); }},
    {"WriteWordClosed", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteWordData(p, 1, 0, 0x1234, 100, s); }},
    {"WriteByteNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteByteData(p, 1, 0, 2, 100, s); }},

    {"PingNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_Ping(p, 1, 100, s); }},
    {"PingClosed", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_Ping(p, 1, 100, s); }},

    {"SyncNullPort", PortKind::kNull, NullHandle,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteSyncData(p, buffer, 3, s); }},
    {"SyncClosed", PortKind::kClosed, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteSyncData(p, buffer, 8, s); }},
    {"SyncLengthBeforeNullPayload", PortKind::kOpen, LengthError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteSyncData(p, kNone, 3, s); }},
    {"SyncNullPayload", PortKind::kOpen, PortError,
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteSyncData(p, kNone, 8, s); }},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, ArgumentChecks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
