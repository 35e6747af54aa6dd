// The status word is only a report: without one every operation behaves the
// same, on the line and in its result.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rs_line.h"

using scripted::Call;

namespace {

struct Scenario {
  const char* name;
  std::function<void()> script;
  std::function<bool(ComPort*, std::uint16_t*)> call;
};

class WithoutStatusWord : public RsLine, public ::testing::WithParamInterface<Scenario> {
 protected:
  struct Outcome {
    bool result;
    std::vector<Bytes> writes;
    std::size_t reads;
  };
  Outcome run(std::uint16_t* status) {
    core::detach();
    scripted::reset();
    core::attach();
    port_ = RS_OpenPort("COM3", 115200);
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
const std::uint8_t kSyncPayload[] = {0x1E, 0x03, 0x02, 1, 2, 3, 4, 5, 6};

bool read_word(ComPort* p, std::uint16_t* s) {
  return RS_ReadWordData(p, 1, 0x2A, destination, 10, s);
}
bool write_word(ComPort* p, std::uint16_t* s) {
  return RS_WriteWordData(p, 1, 0x2A, 0x1234, 10, s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutStatusWord,
    ::testing::Values(Scenario{"Read",
                               [] {
                                 answer_with(return_packet(1, 0x80, 0x2A, {1, 2}));
                               },
                               read_word},
                      Scenario{"ReadLate",
                               [] {
                                 answer_in_two_parts(return_packet(1, 0, 0x2A, {1, 2}), 9.5, 10.5);
                               },
                               read_word},
                      Scenario{"ReadOtherId",
                               [] {
                                 answer_with(return_packet(2, 0, 0x2A, {1, 2}));
                               },
                               read_word},
                      Scenario{"ReadBadHeader", [] { answer_with(Bytes(10, 0)); }, read_word},
                      Scenario{"ReadNothing", no_script, read_word},
                      Scenario{"ReadFailedWrite", refuse_writes, read_word},
                      Scenario{"Write", [] { answer_with(acknowledgement(1)); }, write_word},
                      Scenario{"WriteShortAck", [] { answer_with(return_packet(1, 0, 0, {1})); },
                               write_word},
                      Scenario{"WriteTooLong", no_script,
                               [](ComPort* p, std::uint16_t* s) {
                                 return RS_WriteBlockData(p, 1, 0, destination, 178, 10, s);
                               }},
                      Scenario{"Ping", [] { answer_with(acknowledgement(1)); },
                               [](ComPort* p, std::uint16_t* s) { return RS_Ping(p, 1, 10, s); }},
                      Scenario{"Sync", no_script,
                               [](ComPort* p, std::uint16_t* s) {
                                 return RS_WriteSyncData(p, kSyncPayload, 9, s);
                               }},
                      Scenario{"NullHandle", no_script,
                               [](ComPort*, std::uint16_t* s) { return read_word(nullptr, s); }},
                      Scenario{"RxChecksum",
                               [] {
                                 Bytes reply = return_packet(1, 0, 0, {1, 2, 3});
                                 reply.back() ^= 0x01;
                                 scripted::reply(reply, 1);
                               },
                               [](ComPort* p, std::uint16_t* s) {
                                 std::int32_t received = 0;
                                 return RS_RxPacket(p, destination, 256, &received, 10, s);
                               }}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
