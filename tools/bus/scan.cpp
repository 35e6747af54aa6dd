/*
 * Pings each requested ID at each requested rate and reports who answered. run_scan keeps one
 * IdRecord per ID through all the rates; each pass adds the answers it hears, and the listing, the
 * JSON, the summary and the hints are all drawn from these records. An ID is found if one of its
 * answers was right, wrong if it answered but never rightly, and otherwise has an empty record. A
 * rate the port refuses is skipped, while a port failure ends the scan and keeps the results so
 * far. Results go to standard output, progress and notes to standard error.
 */
#include "scan.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "budget.h"
#include "ping_answer.h"
#include "progress_line.h"
#include "quiet_line.h"
#include "report.h"
#include "scan_hints.h"
#include "status_text.h"

namespace bus_tool {

namespace {

struct RateAnswer {
  std::int32_t baud;
  PingAnswer answer;
};

// One ID across every rate: the answers that came (silence is not kept).
struct IdRecord {
  std::uint8_t id;
  std::vector<RateAnswer> answers;

  // Answers are kept in the order the rates were tried, so this is the earliest rate that worked.
  // The pointer leads into `answers` and may dangle once another answer is added.
  const RateAnswer* first_right() const {
    const auto it = std::find_if(answers.begin(), answers.end(),
                                 [](const RateAnswer& a) { return a.answer.answered_rightly(); });
    return it == answers.end() ? nullptr : &*it;
  }
  bool found() const { return first_right() != nullptr; }
  // Answered, but never rightly.
  bool wrong() const { return !answers.empty() && !found(); }
};

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The rates of the right answers or of the wrong ones, as `rightly` says, in the order they were
// tried.
std::vector<std::int32_t> rates_where(const IdRecord& record, bool rightly) {
  std::vector<std::int32_t> rates;
  for (const RateAnswer& a : record.answers) {
    if (a.answer.answered_rightly() == rightly) rates.push_back(a.baud);
  }
  return rates;
}

// " at 9600 and 115200 baud: bad checksum, status 0x0200 (ChecksumError)": the
// wrong answers, the rates that gave the same one together.
std::string wrong_answers_text(const IdRecord& record) {
  // Groups stay in the order first heard. The whole text is the key, status included, so the same
  // fault with two different statuses makes two groups.
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> groups;
  for (const RateAnswer& a : record.answers) {
    if (a.answer.answered_rightly()) continue;
    std::string what = wrong_text(a.answer) + ", status " + status_text(a.answer.status);
    const auto same = std::find_if(groups.begin(), groups.end(),
                                   [&](const auto& group) { return group.first == what; });
    if (same == groups.end()) {
      groups.emplace_back(std::move(what), std::vector<std::int32_t>{a.baud});
    } else {
      same->second.push_back(a.baud);
    }
  }
  std::string text;
  for (const auto& [what, rates] : groups) {
    // Bad checksums at 9600 and 115200 and another fault at 57600 make two groups: " at 9600 and
    // 115200 baud: ...; at 57600 baud: ...".
    text += text.empty() ? " at " : "; at ";
    text += rates_text(rates) + ": " + what;
  }
  return text;
}

// "ID 1 at 9600 and 115200 baud", with the servo's status if it gave one and
// any wrong answers at other rates; "ID 9 answered wrongly at 115200 baud: ...".
std::string record_text(const IdRecord& record) {
  const std::string who = "ID " + std::to_string(record.id);
  const RateAnswer* right = record.first_right();
  if (right == nullptr) return who + " answered wrongly" + wrong_answers_text(record);
  std::string text = who + " at " + rates_text(rates_where(record, true));
  // Takes the status of the first right answer alone; a status of 0 is left out.
  if (right->answer.status != 0) text += ", status " + status_text(right->answer.status);
  // More answers than right ones means that some were wrong: with 3 answers, 2 of them right, 3 >
  // 2 adds the wrong part.
  if (record.answers.size() > rates_where(record, true).size()) {
    text += "; answered wrongly" + wrong_answers_text(record);
  }
  return text;
}

// The record must hold at least one answer, because front() is used when none was right. run_scan
// passes just records that are found() or wrong(), and both imply that.
Json record_json(const IdRecord& record) {
  Json json;
  json["id"] = record.id;
  const RateAnswer* first = record.first_right();
  if (first == nullptr) first = &record.answers.front();
  json["baud"] = first->baud;
  // For a found ID these are the rates that worked; for one that was never right, the rates of its
  // wrong answers.
  json["rates"] = rates_where(record, record.found());
  add_answer(json, first->answer);
  Json answers = Json::array();
  for (const RateAnswer& a : record.answers) {
    Json one;
    one["baud"] = a.baud;
    add_answer(one, a.answer);
    answers.push_back(std::move(one));
  }
  json["answers"] = std::move(answers);
  return json;
}

std::string scanning_note(const BusProtocol& protocol, std::size_t count, std::int32_t baud,
                          std::int32_t budget) {
  return std::string(protocol.tool) + ": scanning " + plural(count, "ID", "IDs") + " at " +
         std::to_string(baud) + " baud, " + std::to_string(budget) + " ms a ping";
}

std::string refused_note(const BusProtocol& protocol, std::int32_t baud) {
  return std::string(protocol.tool) + ": the port refused " + std::to_string(baud) +
         " baud; skipped";
}

// "  ID 37 (38 of 255), 2 found, 1 wrong"
std::string progress_text(std::uint8_t id, std::size_t number, std::size_t count, std::size_t found,
                          std::size_t wrong) {
  std::string text = "  ID " + std::to_string(id) + " (" + std::to_string(number) + " of " +
                     std::to_string(count) + "), " + std::to_string(found) + " found";
  if (wrong != 0) text += ", " + std::to_string(wrong) + " wrong";
  return text;
}

// "2 servos found, 1 ID answered wrongly, 252 silent"; a scan the port cut
// short did not hear the rest, so it counts no silence.
std::string summary_text(std::size_t found, std::size_t wrong, std::optional<std::size_t> silent) {
  std::string text = found == 0 ? "no servo found" : plural(found, "servo", "servos") + " found";
  text += wrong == 0 ? ", no ID answered wrongly"
                     : ", " + plural(wrong, "ID", "IDs") + " answered wrongly";
  // No value leaves the count out, which is not the same as zero: 0 prints ", 0 silent".
  if (silent) text += ", " + std::to_string(*silent) + " silent";
  return text;
}

ScanOutcome outcome_of(const std::vector<IdRecord>& records, std::size_t found, std::size_t wrong,
                       bool port_failed) {
  ScanOutcome outcome;
  outcome.found = found;
  outcome.wrong = wrong;
  outcome.port_failed = port_failed;
  for (const IdRecord& record : records) {
    const bool unreadable =
        std::any_of(record.answers.begin(), record.answers.end(), [](const RateAnswer& a) {
          return a.answer.wrong == WrongAnswer::kCutShort ||
                 a.answer.wrong == WrongAnswer::kGarbled;
        });
    // An ID that answered rightly at one rate and garbled at another is left out: its right rate
    // is known, so the hint about other rates would not help.
    if (record.wrong() && unreadable) outcome.unreadable.push_back(record.id);
  }
  return outcome;
}

}  // namespace

int run_scan(const Options& options, const BusProtocol& protocol, ComPort* port) {
  ProgressLine progress(stderr);
  std::vector<IdRecord> records;
  records.reserve(options.ids.size());
  // One record for each entry of options.ids, in that order. None is added later, so the
  // references taken in the loop below stay valid.
  for (std::uint8_t id : options.ids) records.push_back({id, {}});
  std::vector<std::int32_t> refused;
  // Empty while the port works. Once set, it is the message to report and also what ends the loop
  // over the rates.
  std::string port_failure;
  // With one rate each ID's line is final as soon as it answers; with
  // several, an ID's lines wait for the last rate, so that each servo is
  // listed once with all its rates.
  const bool print_as_found = options.rates.size() == 1 && !options.json;
  // Counts afresh from the records at each call, so the progress line and the final totals cannot
  // drift apart.
  const auto count = [&](bool (IdRecord::*which)() const) {
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(),
                                                  [&](const IdRecord& r) { return (r.*which)(); }));
  };

  for (std::size_t r = 0; r < options.rates.size() && port_failure.empty(); ++r) {
    const std::int32_t baud = options.rates[r];
    // The port is already at the first rate, so the changes start with the second. A refusal
    // concerns this rate alone, and the next one is still tried.
    if (r > 0 && !protocol.change_baudrate(port, baud)) {
      progress.note(refused_note(protocol, baud));
      refused.push_back(baud);
      continue;
    }
    // Worked out for each rate, since the time a ping and its reply take on the line depends on
    // the baud.
    const std::int32_t budget =
        reply_budget(options.timeout_ms, kScanAllowanceMs, protocol.ping_line_bytes, baud);
    progress.note(scanning_note(protocol, options.ids.size(), baud, budget));
    for (std::size_t i = 0; i < records.size(); ++i) {
      IdRecord& record = records[i];
      progress.show(progress_text(record.id, i + 1, records.size(), count(&IdRecord::found),
                                  count(&IdRecord::wrong)));
      const PingAnswer answer = ping_answer(protocol, port, record.id, budget);
      // The budget serves as the reply wait here, so a budget of 40 ms asks for at least 10 ms of
      // quiet before the next ID is pinged.
      if (answer.answer == Answer::kWrong) wait_for_quiet_line(protocol, port, baud, budget);
      if (answer.answer == Answer::kPortFailed) {
        // The line is gone: every further ping would fail the same way.
        port_failure = "the port failed at ID " + std::to_string(record.id) + ", " +
                       std::to_string(baud) + " baud: status " + status_text(answer.status) +
                       "; scan stopped";
        // Leaves the loop over the IDs; the outer loop then stops because port_failure is no
        // longer empty.
        break;
      }
      // Nothing is stored for silence: an empty answer list is what marks an ID as silent further
      // down.
      if (answer.answer == Answer::kSilent) continue;
      record.answers.push_back({baud, answer});
      if (print_as_found) {
        // Progress and results may share one terminal, so the progress line is taken away before
        // the result is printed.
        progress.clear();
        print_line(record_text(record));
      }
    }
    progress.clear();
  }
  if (!port_failure.empty()) progress.note(std::string(protocol.tool) + ": " + port_failure);

  const std::size_t found = count(&IdRecord::found);
  const std::size_t wrong = count(&IdRecord::wrong);
  std::vector<std::uint8_t> silent;
  for (const IdRecord& record : records) {
    if (record.answers.empty()) silent.push_back(record.id);
  }
  // A port failure makes the scan fail even if servos were found before it, and wrong answers
  // alone are no success either.
  const bool ok = found != 0 && port_failure.empty();
  const std::vector<std::string> hints =
      scan_hints(options, protocol, outcome_of(records, found, wrong, !port_failure.empty()));
  if (options.json) {
    Json json = report_header(options, protocol);
    json["ids"] = options.ids;
    json["rates"] = options.rates;
    json["refused_rates"] = refused;
    json["found"] = Json::array();
    json["wrong"] = Json::array();
    for (const IdRecord& record : records) {
      if (record.found()) json["found"].push_back(record_json(record));
      if (record.wrong()) json["wrong"].push_back(record_json(record));
    }
    json["servos_found"] = found;
    json["ids_answered_wrongly"] = wrong;
    // After a port failure an empty record may belong to an ID that was never pinged, so the
    // report gives the error in place of a silent list.
    if (port_failure.empty()) {
      json["silent"] = silent;
      json["ids_silent"] = silent.size();
    } else {
      json["error"] = port_failure;
    }
    json["hints"] = hints;
    print_json(std::move(json), ok);
  } else {
    // With one rate these lines were printed as the answers came; printing them here too would
    // list each servo twice.
    if (!print_as_found) {
      for (const IdRecord& record : records) {
        if (!record.answers.empty()) print_line(record_text(record));
      }
    }
    print_line(summary_text(found, wrong,
                            port_failure.empty() ? std::optional(silent.size()) : std::nullopt));
    // Advice, like the progress, goes beside the results, not among them.
    for (const std::string& hint : hints) progress.note(std::string(protocol.tool) + ": " + hint);
  }
  return ok ? kSuccess : kNoAnswer;
}

}  // namespace bus_tool
