// The benchmark's table of protocols: one row each, in the order of the
// protocols' own list.
#include <cstdlib>
#include <vector>

#include "protocol_list.h"
#include "protocols.h"

namespace bench {

extern const Protocol kRsProtocol;
extern const Protocol kB3mProtocol;

std::span<const Protocol* const> all_protocols() {
  static const std::vector<const Protocol*> kAll = [] {
    const Protocol* const rows[] = {&kRsProtocol, &kB3mProtocol};
    std::vector<const Protocol*> all;
    for (const protocols::Description* d : protocols::all()) {
      const Protocol* found = nullptr;
      for (const Protocol* row : rows) {
        if (row->description == d) found = row;
      }
      // Every protocol has its row: one without is a protocol half added.
      if (found == nullptr) std::abort();
      all.push_back(found);
    }
    return all;
  }();
  return kAll;
}

}  // namespace bench
