/*
 * Pings the chosen IDs at one rate after another and reports those that answer. The outer loop
 * walks the rates and the inner one the IDs; answers collect in one list, which drives the running
 * text lines, the final JSON object and the exit status. Progress and notes go through a line on
 * standard error, so standard output holds results only.
 */
#include "scan.h"

#include <cstdio>
#include <string>
#include <vector>

#include "budget.h"
#include "progress_line.h"
#include "report.h"
#include "status_text.h"

namespace bus_tool {

namespace {

// One answer, good or faulty; an ID that answers at two rates has two entries.
struct Found {
  std::uint8_t id;
  std::int32_t baud;
  std::uint16_t status;
};

std::string found_text(const Found& found) {
  std::string text =
      "ID " + std::to_string(found.id) + " at " + std::to_string(found.baud) + " baud";
  if (found.status != 0) text += ", status " + status_text(found.status);
  return text;
}

std::string found_json(const Found& found) {
  JsonObject json;
  json.add_number("id", found.id).add_number("baud", found.baud);
  add_status(json, found.status);
  return json.str();
}

std::string scanning_note(const BusProtocol& protocol, std::size_t count, std::int32_t baud,
                          std::int32_t budget) {
  return std::string(protocol.tool) + ": scanning " + std::to_string(count) + " IDs at " +
         std::to_string(baud) + " baud, " + std::to_string(budget) + " ms a ping";
}

std::string refused_note(const BusProtocol& protocol, std::int32_t baud) {
  return std::string(protocol.tool) + ": the port refused " + std::to_string(baud) +
         " baud; skipped";
}

// "  ID 37 (38 of 255), 2 found"
std::string progress_text(std::uint8_t id, std::size_t number, std::size_t count,
                          std::size_t found) {
  return "  ID " + std::to_string(id) + " (" + std::to_string(number) + " of " +
         std::to_string(count) + "), " + std::to_string(found) + " found";
}

// A template so that byte IDs and int32_t rates can share it. to_string promotes a uint8_t to int,
// so ID 65 prints as 65 and not as a letter.
template <typename T>
std::string numbers_json(const std::vector<T>& numbers) {
  std::vector<std::string> values;
  values.reserve(numbers.size());
  for (T n : numbers) values.push_back(std::to_string(n));
  return json_array(values);
}

}  // namespace

int run_scan(const Options& options, const BusProtocol& protocol, ComPort* port) {
  ProgressLine progress(stderr);
  std::vector<Found> found;
  std::vector<std::int32_t> refused;

  for (std::size_t r = 0; r < options.rates.size(); ++r) {
    const std::int32_t baud = options.rates[r];
    // The port was opened at the first rate, so only later ones need a change. A refused rate is
    // recorded and skipped, and the scan goes on with the next.
    if (r > 0 && !protocol.change_baudrate(port, baud)) {
      progress.note(refused_note(protocol, baud));
      refused.push_back(baud);
      continue;
    }
    // Worked out anew for each rate, as the default depends on it.
    const std::int32_t budget = options.timeout_ms.value_or(
        default_budget(kScanAllowanceMs, protocol.ping_line_bytes, baud));
    progress.note(scanning_note(protocol, options.ids.size(), baud, budget));
    for (std::size_t i = 0; i < options.ids.size(); ++i) {
      const std::uint8_t id = options.ids[i];
      progress.show(progress_text(id, i + 1, options.ids.size(), found.size()));
      std::uint16_t status = 0;
      // A false return leaves no entry; a true one is kept with whatever status it brought.
      if (!protocol.ping(port, id, budget, &status)) continue;
      found.push_back({id, baud, status});
      if (!options.json) {
        // Wipes the progress text first, as both streams may share one terminal line.
        progress.clear();
        print_line(found_text(found.back()));
      }
    }
    progress.clear();
  }

  // Decided by the list alone, so an entry with status bits set counts as found.
  const bool ok = !found.empty();
  if (options.json) {
    std::vector<std::string> servos;
    servos.reserve(found.size());
    for (const Found& f : found) servos.push_back(found_json(f));
    JsonObject json = report_header(options, protocol);
    json.add_raw("ids", numbers_json(options.ids))
        .add_raw("rates", numbers_json(options.rates))
        .add_raw("refused_rates", numbers_json(refused))
        .add_raw("found", json_array(servos));
    print_json(std::move(json), ok);
  } else if (ok) {
    print_line(std::to_string(found.size()) + (found.size() == 1 ? " servo" : " servos") +
               " answered");
  } else {
    print_line("no servo answered");
  }
  return ok ? kSuccess : kNoAnswer;
}

}  // namespace bus_tool
