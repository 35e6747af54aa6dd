/*
 * Sends one ping and sorts what comes back into an Answer and, for a wrong reply, a WrongAnswer,
 * then puts that result into words or JSON. ping_answer settles faults in order: the send, the
 * receive, then the contents of a reply that arrived whole. The key and text functions and
 * add_answer work from the finished result alone, so they need no port.
 */
#include "ping_answer.h"

#include <array>

#include "status_bits.h"
#include "status_text.h"

namespace bus_tool {

namespace {

// Room for any reply either protocol can announce, so that an overlong one is
// read whole and named for what it is.
constexpr std::int32_t kReplyRoom = 256;

PingAnswer wrong(WrongAnswer kind, std::uint16_t status, std::int32_t received) {
  return {.answer = Answer::kWrong, .wrong = kind, .status = status, .received = received};
}

}  // namespace

PingAnswer ping_answer(const BusProtocol& protocol, ComPort* port, std::uint8_t id,
                       std::int32_t budget_ms) {
  std::uint16_t status = 0;
  if (!protocol.send_ping(port, id, &status)) {
    // The port bit is added here so that the status shows a port fault even if the send left it
    // unset.
    return {.answer = Answer::kPortFailed,
            .status = static_cast<std::uint16_t>(status | kPortError)};
  }
  std::array<std::uint8_t, kReplyRoom> reply{};
  std::int32_t received = 0;
  const bool whole =
      protocol.receive(port, reply.data(), kReplyRoom, &received, budget_ms, &status);
  if (!whole) {
    // The order decides when several bits are set: a port failure outranks a bad checksum, which
    // outranks a bad header. Silence needs none of these bits and no bytes; 3 bytes without them
    // are a reply cut short.
    if ((status & kPortError) != 0) return {.answer = Answer::kPortFailed, .status = status};
    if ((status & kChecksumError) != 0) return wrong(WrongAnswer::kChecksum, status, received);
    if ((status & kHeaderError) != 0) return wrong(WrongAnswer::kGarbled, status, received);
    if (received == 0) return {.answer = Answer::kSilent, .status = status};
    return wrong(WrongAnswer::kCutShort, status, received);
  }
  const PingReplyCheck check = protocol.check_ping_reply(
      std::span<const std::uint8_t>(reply.data(), static_cast<std::size_t>(received)), id);
  switch (check.mismatch) {
    case ReplyMismatch::kOtherId: {
      PingAnswer answer = wrong(WrongAnswer::kOtherId, status | kIdMismatch, received);
      answer.reply_id = check.reply_id;
      return answer;
    }
    case ReplyMismatch::kWrongLength:
      return wrong(WrongAnswer::kWrongLength, status | kLengthError, received);
    case ReplyMismatch::kWrongCommand:
      return wrong(WrongAnswer::kWrongCommand, status | kHeaderError, received);
    case ReplyMismatch::kNone:
      break;
  }
  // A reply that is right in form can still carry the servo's own status bits, which make it
  // kServoStatus rather than a wrong answer.
  const Answer answer = (status & kDeviceStatusMask) != 0 ? Answer::kServoStatus : Answer::kClean;
  return {.answer = answer, .status = status, .received = received, .reply_id = check.reply_id};
}

const char* answer_key(Answer answer) {
  switch (answer) {
    case Answer::kClean:
      return "clean";
    case Answer::kServoStatus:
      return "servo_status";
    case Answer::kWrong:
      return "wrong";
    case Answer::kSilent:
      return "silent";
    case Answer::kPortFailed:
      return "port_failed";
  }
  // Reached only for a value outside the enum; without a default case, a compiler can warn when a
  // new enumerator is not handled.
  return "?";
}

const char* wrong_key(WrongAnswer wrong) {
  switch (wrong) {
    case WrongAnswer::kNone:
      return "";
    case WrongAnswer::kOtherId:
      return "other_id";
    case WrongAnswer::kChecksum:
      return "checksum";
    case WrongAnswer::kCutShort:
      return "cut_short";
    case WrongAnswer::kGarbled:
      return "garbled";
    case WrongAnswer::kWrongLength:
      return "wrong_length";
    case WrongAnswer::kWrongCommand:
      return "wrong_command";
  }
  return "?";
}

std::string wrong_text(const PingAnswer& answer) {
  const std::string bytes =
      std::to_string(answer.received) + (answer.received == 1 ? " byte" : " bytes");
  switch (answer.wrong) {
    case WrongAnswer::kNone:
      return "";
    case WrongAnswer::kOtherId:
      return "the reply came from ID " + std::to_string(answer.reply_id);
    case WrongAnswer::kChecksum:
      return "bad checksum";
    case WrongAnswer::kCutShort:
      return "cut short after " + bytes;
    case WrongAnswer::kGarbled:
      return "garbled, no reply's header";
    case WrongAnswer::kWrongLength:
      return "a reply of " + bytes + ", not a ping's";
    case WrongAnswer::kWrongCommand:
      return "the reply of another command";
  }
  return "?";
}

void add_answer(Json& json, const PingAnswer& answer) {
  json["answer"] = answer_key(answer.answer);
  if (answer.answer == Answer::kWrong) json["problem"] = wrong_key(answer.wrong);
  add_status(json, answer.status);
  json["received"] = answer.received;
  // Left out otherwise, because 0, the member's default, is also an ID a servo can have.
  if (answer.wrong == WrongAnswer::kOtherId) json["reply_id"] = answer.reply_id;
}

}  // namespace bus_tool
