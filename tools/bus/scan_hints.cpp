#include "scan_hints.h"

#include <algorithm>
#include <span>

namespace bus_tool {

namespace {

constexpr std::size_t kEveryId = 255;

bool covers(const std::vector<std::int32_t>& scanned, std::span<const std::int32_t> rates) {
  return std::all_of(rates.begin(), rates.end(), [&](std::int32_t rate) {
    return std::find(scanned.begin(), scanned.end(), rate) != scanned.end();
  });
}

// The options that would try rates this scan did not; empty when it tried
// every one.
std::string other_rates_advice(const Options& options, const BusProtocol& protocol) {
  const std::string family = protocol.title;
  if (covers(options.rates, protocol.all_rates)) return {};
  if (covers(options.rates, protocol.common_rates)) {
    return "`--baud all` tries every rate " + family + " servos can be set to";
  }
  return "`--baud common` tries the usual " + family + " rates, `--baud all` every rate " + family +
         " servos can be set to";
}

std::string unreadable_hint(const Options& options, const BusProtocol& protocol,
                            const std::vector<std::uint8_t>& ids) {
  std::string text = (ids.size() == 1 ? "ID " : "IDs ") + id_ranges(ids) +
                     (ids.size() == 1 ? " sent a reply" : " sent replies") +
                     " that came garbled or cut short at " + rates_text(options.rates) + ": ";
  const std::string advice = other_rates_advice(options, protocol);
  if (advice.empty()) {
    return text +
           "every rate was tried, so look for two servos sharing one ID, or noise on the line "
           "(a loose signal or ground wire)";
  }
  return text + "that is what a servo set to another rate sends. " + advice;
}

std::string silence_hint(const Options& options, const BusProtocol& protocol) {
  std::string text = "no servo answered. Check the protocol: " + std::string(protocol.tool) +
                     " speaks " + protocol.title + " only (" + protocol.other_title +
                     " servos answer " + protocol.other_tool + "). Check the rate: ";
  text += options.rates.size() == 1 ? "the scan was at " : "the scan tried ";
  text += rates_text(options.rates);
  const std::string advice = other_rates_advice(options, protocol);
  text += advice.empty() ? ", every rate there is" : "; " + advice;
  text +=
      ". Check power and wiring: the servos' supply on, signal and ground connected, the "
      "adapter's data line on the servos' signal. Check the ID range: ";
  if (options.ids.size() >= kEveryId) return text + "every ID, 0 to 254, was tried.";
  text += options.ids.size() == 1 ? "only ID " : "only IDs ";
  text += id_ranges(options.ids) + (options.ids.size() == 1 ? " was" : " were");
  return text + " tried; `--ids 0-254` tries every ID.";
}

}  // namespace

std::string rates_text(const std::vector<std::int32_t>& rates) {
  std::string text;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) text += i + 1 == rates.size() ? " and " : ", ";
    text += std::to_string(rates[i]);
  }
  return text + " baud";
}

std::string id_ranges(const std::vector<std::uint8_t>& ids) {
  std::vector<std::uint8_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string text;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t last = i;
    while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(sorted[i]);
    if (last > i) text += "-" + std::to_string(sorted[last]);
    i = last + 1;
  }
  return text;
}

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
