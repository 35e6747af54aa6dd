// What one ping found: a clean answer, an answer carrying the servo's own
// status bits, an answer that came but was wrong, or silence. The library's
// ping gives a boolean and, for some wrong answers, no bit at all (an RS reply
// from another ID, or a reply cut short, which reads as a plain timeout); the
// tool sends the ping's own packet through the raw calls instead and looks at
// what came, so that no reply that came is ever called silence.
#pragma once

#include <cstdint>
#include <string>

#include "bus_protocol.h"
#include "report.h"

namespace bus_tool {

enum class Answer {
  kClean,
  kServoStatus,
  kWrong,
  kSilent,
  // The request did not go out: the port failed, and nothing is learnt.
  kPortFailed,
};

enum class WrongAnswer {
  kNone,
  kOtherId,
  kChecksum,
  kCutShort,
  kGarbled,
  kWrongLength,
  kWrongCommand,
};

struct PingAnswer {
  Answer answer = Answer::kSilent;
  WrongAnswer wrong = WrongAnswer::kNone;
  // The receive's status word, with the bit the library's reply check would
  // add (IdMismatch, LengthError, HeaderError) where the tool found the fault.
  std::uint16_t status = 0;
  std::int32_t received = 0;
  std::uint8_t reply_id = 0;  // kOtherId: who answered

  bool answered_rightly() const {
    return answer == Answer::kClean || answer == Answer::kServoStatus;
  }
};

PingAnswer ping_answer(const BusProtocol& protocol, ComPort* port, std::uint8_t id,
                       std::int32_t budget_ms);

// For JSON: "clean", "servo_status", "wrong", "silent", "port_failed".
const char* answer_key(Answer answer);
// For JSON: "other_id", "checksum", "cut_short", "garbled", "wrong_length",
// "wrong_command"; "" for kNone.
const char* wrong_key(WrongAnswer wrong);
// For people: "bad checksum", "the reply came from ID 6", "cut short after 4 bytes".
std::string wrong_text(const PingAnswer& answer);

// "answer", then "problem" (when wrong), the status members, "received" and
// "reply_id" (when another ID answered).
void add_answer(Json& json, const PingAnswer& answer);

}  // namespace bus_tool
