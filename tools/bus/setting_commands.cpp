/*
 * Changes a servo's ID or rate by writing the profile field with that role, then pings under the
 * new setting to see whether it took. run_set_id first pings the wanted ID and refuses unless it
 * stays silent; run_set_rate has no such step. Both describe their case in a Change and leave the
 * rest to run_change, which writes at the old setting, moves the port to the new rate if that
 * differs, and pings. The ping, not the write's answer, decides the exit code.
 */
#include "setting_commands.h"

#include <string>

#include "budget.h"
#include "memory_transfer.h"
#include "numbers.h"
#include "ping_answer.h"
#include "report.h"
#include "status_text.h"

namespace bus_tool {

namespace {

// A servo may take a moment after its answer before it is ready under the
// new setting: a second ping gives it the time of one more budget.
constexpr int kPingsAfterChange = 2;

// What differs between the two commands. The field is held by reference and belongs to
// options.profile, which must outlive the change.
struct Change {
  const char* setting;  // "ID", "rate"
  const ProfileField& field;
  // Who answers afterwards, and at which rate.
  std::uint8_t id_after;
  // For a new ID this is the current rate, and run_change then leaves the port's rate alone.
  std::int32_t baud_after;
};

// The budget is worked out for the rate after the change, since the time the bytes take on the
// line depends on it.
PingAnswer ping_after(const BusProtocol& protocol, ComPort* port, const Options& options,
                      const Change& change) {
  const std::int32_t budget = reply_budget(options.timeout_ms, kRequestAllowanceMs,
                                           protocol.ping_line_bytes, change.baud_after);
  PingAnswer answer;
  for (int i = 0; i < kPingsAfterChange; ++i) {
    answer = ping_answer(protocol, port, change.id_after, budget);
    // A silent or wrong first answer gets the second try; a right answer or a failed port ends the
    // loop. The last answer is the one reported.
    if (answer.answered_rightly() || answer.answer == Answer::kPortFailed) break;
  }
  return answer;
}

std::string where(std::uint8_t id, std::int32_t baud) {
  return "ID " + std::to_string(id) + " at " + std::to_string(baud) + " baud";
}

// options.field_raw is the number the servo stores, while options.to is what the user asked for
// and, for a rate, what the port is set to. The two need not be equal, so both must be filled in
// to match before this runs.
int run_change(const Options& options, const BusProtocol& protocol, ComPort* port,
               const Change& change) {
  const std::int32_t baud = options.rates.front();
  const std::vector<std::uint8_t> bytes = bytes_of(change.field, options.field_raw);
  const std::string plan =
      change.field.name + " at " + hex(static_cast<std::uint32_t>(change.field.address), 2) +
      " of " + where(options.id, baud) + " to " + value_text(change.field, options.field_raw) +
      " (" + hex_bytes(bytes) + ")";
  Json json = servo_report_header(options, protocol);
  json["to"] = options.to;
  json["field"] = change.field.name;
  json["data"] = bytes;
  json["dry_run"] = options.dry_run;
  // Nothing is written and the port's rate stays as it is. For a new ID, the ping that looks for a
  // clash has already gone out by this point.
  if (options.dry_run) {
    if (options.json) {
      print_json(std::move(json), true);
    } else {
      print_line("dry run: would write " + plan + ", then ping " +
                 where(change.id_after, change.baud_after));
    }
    return kSuccess;
  }

  // The line carries the old rate because the servo still listens there: the write has to go out
  // before the port changes over.
  const Line line{protocol, port, baud, options.timeout_ms};
  const Transfer write = write_memory(line, options.id, change.field.address, bytes);
  // A servo may switch before it answers, so that its answer is lost: the
  // ping at the new setting tells, whatever the write's answer said.
  if (change.baud_after != baud) protocol.change_baudrate(port, change.baud_after);
  // The port is at the new rate from here on, and it is not set back if the ping fails.
  const PingAnswer answer = ping_after(protocol, port, options, change);
  // A write without a right answer still counts as success if this ping is answered rightly, and a
  // write that went well counts as failure if it is not.
  const bool ok = answer.answered_rightly();

  if (options.json) {
    // The write's outcome has members of its own because the report's main status, added below, is
    // that of the ping.
    json["write_status"] = write.status;
    json["write_ok"] = write.ok;
    Json ping;
    ping["id"] = change.id_after;
    ping["baud"] = change.baud_after;
    add_answer(ping, answer);
    json["ping"] = std::move(ping);
    add_status(json, answer.status);
    print_json(std::move(json), ok);
    return ok ? kSuccess : kNoAnswer;
  }
  print_line(write.ok ? "wrote " + plan
                      : "write of " + plan + " was not answered rightly: status " +
                            status_text(write.status));
  if (ok) {
    print_line(where(change.id_after, change.baud_after) + " answered: the " + change.setting +
               " took");
  } else {
    const std::string what = answer.answer == Answer::kWrong
                                 ? " answered wrongly: " + wrong_text(answer)
                                 : " did not answer: status " + status_text(answer.status);
    print_line(where(change.id_after, change.baud_after) + what + "; the servo may still be " +
               where(options.id, baud) + ", and a scan with --baud common finds it");
  }
  return ok ? kSuccess : kNoAnswer;
}

}  // namespace

// options.to must lie within one byte, as the cast would silently cut a larger number down.
int run_set_id(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const auto new_id = static_cast<std::uint8_t>(options.to);
  const std::int32_t baud = options.rates.front();
  // Two servos under one ID answer together and garble each other: the
  // tool will not make a clash that the user would then have to untangle.
  const std::int32_t budget =
      reply_budget(options.timeout_ms, kRequestAllowanceMs, protocol.ping_line_bytes, baud);
  const PingAnswer taken = ping_answer(protocol, port, new_id, budget);
  // Only silence counts as free. A garbled answer also shows that something is there, and a failed
  // port tells nothing either way. Asking for the ID the servo already has is refused too if the
  // servo answers this ping.
  if (taken.answer != Answer::kSilent) {
    const std::string why = taken.answer == Answer::kPortFailed
                                ? "the port failed: status " + status_text(taken.status)
                                : "ID " + std::to_string(new_id) +
                                      " answers already, and two servos with one ID would clash";
    if (options.json) {
      Json json = servo_report_header(options, protocol);
      json["to"] = options.to;
      json["error"] = why;
      add_answer(json, taken);
      print_json(std::move(json), false);
    } else {
      print_line("set-id refused: " + why);
    }
    return kNoAnswer;
  }
  // Both the profile and its id field are used without a null check, so they must be ensured
  // before this command is run.
  const ProfileField& field = *options.profile->field_with(FieldRole::kId);
  return run_change(options, protocol, port, {"ID", field, new_id, baud});
}

// No ping comes first, since the ID stays the same and only the rate moves. The profile must be
// set and have a field with the rate role, as in run_set_id with the id role.
int run_set_rate(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const ProfileField& field = *options.profile->field_with(FieldRole::kRate);
  return run_change(options, protocol, port,
                    {"rate", field, options.id, static_cast<std::int32_t>(options.to)});
}

}  // namespace bus_tool
