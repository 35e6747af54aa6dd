// The status word is only a report: without one every operation behaves the
// same, on the line and in its result.
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

using scripted::Call;

namespace {

struct Scenario {
  servo_sim::Protocol protocol;
  const char* name;
  // What the line does, set up before the call.
  std::function<void()> script;
  std::function<bool(ComPort*, std::uint16_t*)> call;
};
void PrintTo(const Scenario& c, std::ostream* os) {
  *os << c.name;
}

class WithoutStatusWord : public OverCases<Scenario> {
 protected:
  struct Outcome {
    bool result;
    std::vector<Bytes> writes;
    std::size_t reads;
  };
  // The scenario on a fresh line and port.
  Outcome run(std::uint16_t* status) {
    core::detach();
    scripted::reset();
    core::attach();
    port_ = linked().open("COM3", 115200);
    scripted::clear_events();
    GetParam().script();
    const bool result = GetParam().call(port_, status);
    return {result, writes(), reads()};
  }
};

TEST_P(WithoutStatusWord, ChangesNoResult) {
  std::uint16_t word = 0xFFFF;
  const Outcome with = run(&word);
  const Outcome without = run(nullptr);
  EXPECT_EQ(with.result, without.result);
  EXPECT_EQ(with.writes, without.writes);
  EXPECT_EQ(with.reads, without.reads);
}

void no_script() {}
void refuse_writes() {
  scripted::refuse(Call::kWrite);
}

std::uint8_t destination[256];
const std::uint8_t kRsSyncPayload[] = {0x1E, 0x03, 0x02, 1, 2, 3, 4, 5, 6};
const std::uint8_t kB3mPayload[] = {0xFF, 0x01, 0x02, 0x03, 0x04};

bool rs_read_word(ComPort* p, std::uint16_t* s) {
  return linked().read_word(p, 1, 0x2A, destination, 10, s);
}
bool rs_write_word(ComPort* p, std::uint16_t* s) {
  return linked().write_word(p, 1, 0x2A, 0x1234, 10, s);
}
bool b3m_read_word(ComPort* p, std::uint16_t* s) {
  return linked().read_word(p, 1, 0x2C, destination, 100, s);
}

const Scenario kScenarios[] = {
    {kRs, "Read",
     [] {
       answer_with(return_packet(1, 0x80, 0x2A, {1, 2}));
     },
     rs_read_word},
    {kRs, "ReadLate",
     [] {
       answer_in_two_parts(return_packet(1, 0, 0x2A, {1, 2}), 9.5, 10.5);
     },
     rs_read_word},
    {kRs, "ReadOtherId",
     [] {
       answer_with(return_packet(2, 0, 0x2A, {1, 2}));
     },
     rs_read_word},
    {kRs, "ReadBadHeader", [] { answer_with(Bytes(10, 0)); }, rs_read_word},
    {kRs, "ReadNothing", no_script, rs_read_word},
    {kRs, "ReadFailedWrite", refuse_writes, rs_read_word},
    {kRs, "Write", [] { answer_with(acknowledgement(1)); }, rs_write_word},
    {kRs, "WriteShortAck", [] { answer_with(return_packet(1, 0, 0, {1})); }, rs_write_word},
    {kRs, "WriteTooLong", no_script,
     [](ComPort* p, std::uint16_t* s) {
       return linked().write_block(p, 1, 0, destination, 178, 10, s);
     }},
    {kRs, "Ping", [] { answer_with(acknowledgement(1)); },
     [](ComPort* p, std::uint16_t* s) { return linked().ping(p, 1, 10, s); }},
    {kRs, "Sync", no_script,
     [](ComPort* p, std::uint16_t* s) { return linked().write_sync(p, kRsSyncPayload, 9, s); }},
    {kRs, "NullHandle", no_script,
     [](ComPort*, std::uint16_t* s) { return rs_read_word(nullptr, s); }},
    {kRs, "RxChecksum",
     [] {
       Bytes reply = return_packet(1, 0, 0, {1, 2, 3});
       reply.back() ^= 0x01;
       scripted::reply(reply, 1);
     },
     [](ComPort* p, std::uint16_t* s) {
       std::int32_t received = 0;
       return linked().rx_packet(p, destination, 256, &received, 10, s);
     }},

    {kB3m, "TxSent", no_script,
     [](ComPort* p, std::uint16_t* s) { return linked().tx_packet(p, 1, 3, kB3mPayload, 2, s); }},
    {kB3m, "TxRefused", no_script,
     [](ComPort* p, std::uint16_t* s) { return linked().tx_packet(p, 1, 3, kB3mPayload, 251, s); }},
    {kB3m, "RxLateReply",
     [] {
       scripted::reply({0x05}, 10);
       scripted::reply({0x83, 0x04, 0x01, 0x8D}, 10.5);
     },
     [](ComPort* p, std::uint16_t* s) {
       return linked().rx_packet(p, destination, 256, nullptr, 10, s);
     }},
    {kB3m, "RxSilent", no_script,
     [](ComPort* p, std::uint16_t* s) {
       return linked().rx_packet(p, destination, 256, nullptr, 10, s);
     }},
    {kB3m, "ReadAnswered",
     [] {
       answer_with(reply_packet(0x03, 1, {0x10, 0x27}, 0x04));
     },
     b3m_read_word},
    {kB3m, "ReadFromOtherId",
     [] {
       answer_with(reply_packet(0x03, 2, {0x10, 0x27}));
     },
     b3m_read_word},
    {kB3m, "ReadBroadcast", no_script,
     [](ComPort* p, std::uint16_t* s) {
       return linked().read_byte(p, 255, 0, destination, 100, s);
     }},
    {kB3m, "ReadFailedWrite", refuse_writes, b3m_read_word},
    {kB3m, "WriteAcknowledged", [] { answer_with(reply_packet(0x04, 1)); },
     [](ComPort* p, std::uint16_t* s) { return linked().write_word(p, 1, 0x30, 0x1234, 100, s); }},
    {kB3m, "WriteWrongLength", [] { answer_with(reply_packet(0x04, 1, {0})); },
     [](ComPort* p, std::uint16_t* s) { return linked().write_byte(p, 1, 0x30, 1, 100, s); }},
    {kB3m, "WriteBroadcast", no_script,
     [](ComPort* p, std::uint16_t* s) {
       return linked().write_block(p, 255, 0, kB3mPayload, 3, 100, s);
     }},
    {kB3m, "PingSilent", no_script,
     [](ComPort* p, std::uint16_t* s) { return linked().ping(p, 1, 100, s); }},
    {kB3m, "SyncSent", no_script,
     [](ComPort* p, std::uint16_t* s) { return linked().write_sync(p, kB3mPayload, 5, s); }},
    {kB3m, "SyncRefused", no_script,
     [](ComPort* p, std::uint16_t* s) { return linked().write_sync(p, kB3mPayload, 3, s); }},
    {kB3m, "NullHandle", no_script,
     [](ComPort*, std::uint16_t* s) { return b3m_read_word(nullptr, s); }},
};

INSTANTIATE_TEST_SUITE_P(Libraries, WithoutStatusWord, ::testing::ValuesIn(cases_of(kScenarios)),
                         LinkedCaseName());

}  // namespace
