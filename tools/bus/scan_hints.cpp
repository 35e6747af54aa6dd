/*
 * Turns the outcome of a scan into advice for the user. scan_hints picks the hint: one for IDs
 * whose replies came unreadable, or one for a scan that heard nothing at all. Both compare the
 * rates tried with the protocol's own lists to suggest what to try next. rates_text and id_ranges
 * word the lists and also serve callers outside.
 */
#include "scan_hints.h"

#include <algorithm>
#include <span>

namespace bus_tool {

namespace {

// The number of IDs from 0 to 254, compared with how many the scan was given.
constexpr std::size_t kEveryId = 255;

// True if each of `rates` is among `scanned`, in whatever order; extra scanned rates do not
// matter.
bool covers(const std::vector<std::int32_t>& scanned, std::span<const std::int32_t> rates) {
  return std::all_of(rates.begin(), rates.end(), [&](std::int32_t rate) {
    return std::find(scanned.begin(), scanned.end(), rate) != scanned.end();
  });
}

// The options that would try rates this scan did not; empty when it tried
// every one.
std::string other_rates_advice(const Options& options, const BusProtocol& protocol) {
  std::string text;
  // Tested first, and the empty text is a signal: callers take it to mean that no rate is left to
  // suggest. A scan of just the common rates gets the `--baud all` advice alone, and a scan of
  // fewer gets both.
  if (covers(options.rates, protocol.all_rates)) return text;
  if (!covers(options.rates, protocol.common_rates)) {
    text.append("`--baud common` tries the usual ").append(protocol.title).append(" rates, ");
  }
  text.append("`--baud all` tries every rate ").append(protocol.title);
  return text.append(" servos can be set to");
}

std::string unreadable_hint(const Options& options, const BusProtocol& protocol,
                            const std::vector<std::uint8_t>& ids) {
  // Picks singular or plural wording. The list must not be empty, which scan_hints checks before
  // the call.
  const bool one = ids.size() == 1;
  std::string text = one ? "ID " : "IDs ";
  text.append(id_ranges(ids)).append(one ? " sent a reply" : " sent replies");
  text.append(" that came garbled or cut short at ").append(rates_text(options.rates));
  const std::string advice = other_rates_advice(options, protocol);
  // With no rate left to try, a wrong rate no longer explains the replies, so the advice turns to
  // the wiring and to shared IDs.
  if (advice.empty()) {
    return text.append(
        ": every rate was tried, so look for two servos sharing one ID, or noise on the line (a "
        "loose signal or ground wire)");
  }
  return text.append(": that is what a servo set to another rate sends. ").append(advice);
}

std::string silence_hint(const Options& options, const BusProtocol& protocol) {
  std::string text = "no servo answered. Check the protocol: ";
  text.append(protocol.tool).append(" speaks ").append(protocol.title).append(" only (");
  bool first = true;
  for (const protocols::Description* other : protocol.others()) {
    text.append(first ? "" : ", ").append(other->title).append(" servos answer ");
    text.append(other->tool);
    first = false;
  }
  text.append("). Check the rate: ");
  text.append(options.rates.size() == 1 ? "the scan was at " : "the scan tried ");
  text.append(rates_text(options.rates));
  const std::string advice = other_rates_advice(options, protocol);
  // When the advice is empty, the second append adds nothing and the sentence ends after "every
  // rate there is".
  text.append(advice.empty() ? ", every rate there is" : "; ").append(advice);
  text.append(
      ". Check power and wiring: the servos' supply on, signal and ground connected, the "
      "adapter's data line on the servos' signal. Check the ID range: ");
  if (options.ids.size() >= kEveryId) return text.append("every ID, 0 to 254, was tried.");
  const bool one = options.ids.size() == 1;
  text.append(one ? "only ID " : "only IDs ").append(id_ranges(options.ids));
  return text.append(one ? " was" : " were").append(" tried; `--ids 0-254` tries every ID.");
}

}  // namespace

// One rate gives "9600 baud", three give "9600, 57600 and 115200 baud": the last joint is " and ",
// the earlier ones commas.
std::string rates_text(const std::vector<std::int32_t>& rates) {
  std::string text;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) text += i + 1 == rates.size() ? " and " : ", ";
    text += std::to_string(rates[i]);
  }
  return text + " baud";
}

// Order and repeats in the input do not matter: 5, 1, 3, 2, 3 is sorted and stripped to 1, 2, 3, 5
// and gives "1-3, 5".
std::string id_ranges(const std::vector<std::uint8_t>& ids) {
  std::vector<std::uint8_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string text;
  for (std::size_t i = 0; i < sorted.size();) {
    // `last` moves on while the next ID is one higher. The sum is an int, so 255 + 1 is 256 and
    // does not wrap round to 0.
    std::size_t last = i;
    while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(sorted[i]);
    // Appended, not "-" + string: GCC 12 at -O3 warns falsely of an
    // overlapping copy in that.
    if (last > i) text.append(1, '-').append(std::to_string(sorted[last]));
    i = last + 1;
  }
  return text;
}

// An ID that run_scan lists as unreadable is also counted as wrong, so for its outcomes at most
// one of the two hints is given.
std::vector<std::string> scan_hints(const Options& options, const BusProtocol& protocol,
                                    const ScanOutcome& outcome) {
  std::vector<std::string> hints;
  if (!outcome.unreadable.empty()) {
    hints.push_back(unreadable_hint(options, protocol, outcome.unreadable));
  }
  // A line that failed is its own story, told already.
  if (outcome.found == 0 && outcome.wrong == 0 && !outcome.port_failed) {
    hints.push_back(silence_hint(options, protocol));
  }
  return hints;
}

}  // namespace bus_tool
