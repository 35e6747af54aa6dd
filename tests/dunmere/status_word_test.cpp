// A null status pointer: every operation runs the same way and reports nothing.
#include <functional>
#include <string>

#include "b3m_line.h"

namespace {

// One call to be made twice, with and without a status word. No expected result is stored, as the
// first run supplies it.
struct Scenario {
  const char* name;
  Bytes reply;  // what the servo answers to each packet; none if empty
  std::function<bool(ComPort*, std::uint16_t*)> call;
};
void PrintTo(const Scenario& c, std::ostream* os) {
  *os << c.name;
}

// Each scenario runs twice inside one test, so the fixture is torn down and set up again by hand
// between the runs.
class NullStatus : public B3mLine, public ::testing::WithParamInterface<Scenario> {
 protected:
  // Runs the scenario; returns its result and what it wrote.
  std::pair<bool, std::vector<Bytes>> run(std::uint16_t* status) {
    // An empty reply installs no answer, which leaves the servo silent or lets the call script its
    // own input.
    if (!GetParam().reply.empty()) answer_with(GetParam().reply);
    const bool ok = GetParam().call(port_, status);
    return {ok, writes()};
  }
};

// Compares the return value and the bytes written. The status word itself is not compared, since
// only one run has one.
TEST_P(NullStatus, ChangesNoResult) {
  const auto with_word = run(&status_);
  // The same again on a fresh line and port.
  TearDown();
  // Without the fresh start the second run's list of writes would still hold the first run's
  // packets and could not match.
  SetUp();
  const auto without = run(nullptr);
  EXPECT_EQ(with_word, without);
}

// What the operations send, and where they put what they receive.
const std::uint8_t payload[] = {0xFF, 0x01, 0x02, 0x03, 0x04};
// Shared by the scenarios and never inspected; it only has to be large enough for the 256 bytes
// B3M_RxPacket is told it may fill.
std::uint8_t landing[256];

// Successes, refusals and failed replies are mixed, so each way of ending a call meets the null
// pointer. The sync scenarios use the payload's leading 0xFF as the ID: five bytes are sent, three
// are refused.
const Scenario kScenarios[] = {
    {"TxSent",
     {},
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, payload, 2, s); }},
    {"TxRefused",
     {},
     [](ComPort* p, std::uint16_t* s) { return B3M_TxPacket(p, 1, 3, payload, 251, s); }},
    {"RxLateReply",
     {},
     [](ComPort* p, std::uint16_t* s) {
       // A bare receive sends nothing that could trigger an answer, so the input is scheduled
       // here. The size byte comes at the 10 ms deadline and the other four after it: a whole but
       // late reply, with checksum 0x05 + 0x83 + 0x04 + 0x01 = 0x8D.
       scripted::reply({0x05}, 10);
       scripted::reply({0x83, 0x04, 0x01, 0x8D}, 10.5);
       return B3M_RxPacket(p, landing, 256, nullptr, 10, s);
     }},
    {"RxSilent",
     {},
     [](ComPort* p, std::uint16_t* s) { return B3M_RxPacket(p, landing, 256, nullptr, 10, s); }},
    {"ReadAnswered", reply_packet(0x03, 1, {0x10, 0x27}, 0x04),
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadWordData(p, 1, 0x2C, landing, 100, s); }},
    {"ReadFromOtherId", reply_packet(0x03, 2, {0x10, 0x27}),
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadWordData(p, 1, 0x2C, landing, 100, s); }},
    {"ReadBroadcast",
     {},
     [](ComPort* p, std::uint16_t* s) { return B3M_ReadByteData(p, 255, 0, landing, 100, s); }},
    {"WriteAcknowledged", reply_packet(0x04, 1),
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteWordData(p, 1, 0x30, 0x1234, 100, s); }},
    {"WriteWrongLength", reply_packet(0x04, 1, {0}),
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteByteData(p, 1, 0x30, 1, 100, s); }},
    {"WriteBroadcast",
     {},
     [](ComPort* p, std::uint16_t* s) {
       return B3M_WriteBlockData(p, 255, 0, payload, 3, 100, s);
     }},
    {"PingSilent", {}, [](ComPort* p, std::uint16_t* s) { return B3M_Ping(p, 1, 100, s); }},
    {"SyncSent",
     {},
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteSyncData(p, payload, 5, s); }},
    {"SyncRefused",
     {},
     [](ComPort* p, std::uint16_t* s) { return B3M_WriteSyncData(p, payload, 3, s); }},
    {"NullPort",
     {},
     [](ComPort*, std::uint16_t* s) { return B3M_ReadWordData(nullptr, 1, 0, landing, 100, s); }},
};

INSTANTIATE_TEST_SUITE_P(Operations, NullStatus, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
