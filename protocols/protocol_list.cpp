// The list of protocols: one row each, in the order of their enumerators.
#include "protocol_list.h"

#include <cstdlib>
#include <iterator>

#include "b3m_description.h"
#include "rs_description.h"

namespace protocols {

namespace {

constexpr const Description* kAll[] = {&rs::kDescription, &b3m::kDescription};

}  // namespace

std::span<const Description* const> all() {
  return kAll;
}

const Description& description(Protocol protocol) {
  for (const Description* d : kAll) {
    if (d->id == protocol) return *d;
  }
  // Every enumerator has its row: one without is a protocol half added.
  std::abort();
}

const Description* find(std::string_view name) {
  for (const Description* d : kAll) {
    if (name == d->name) return d;
  }
  return nullptr;
}

std::string names(std::string_view separator, std::string_view quote) {
  const bool in_words = separator == " or ";
  std::string text;
  for (std::size_t i = 0; i < std::size(kAll); ++i) {
    if (i > 0) text += in_words && i + 1 < std::size(kAll) ? ", " : separator;
    text.append(quote).append(kAll[i]->name).append(quote);
  }
  return text;
}

}  // namespace protocols
