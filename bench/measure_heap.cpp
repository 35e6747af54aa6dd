// Heap use after open: every allocation in the process is counted while word
// reads and timed-out receives run on ports that are already open.
#include <cstdint>

#include "heap_counter.h"
#include "lines.h"
#include "measures.h"

namespace bench {

HeapResult measure_heap(long transactions, int silent_receives) {
  HeapResult result;
  heap_counting_start();
  {
    // Opening allocates the port record: a count above zero here shows that
    // allocations inside the libraries reach the counter.
    LibraryLine probe(kRs, FarEnd::kSilent);
    result.by_open = heap_counting_stop();
  }

  LibraryLine answered_rs(kRs, FarEnd::kAnswers);
  LibraryLine answered_b3m(kB3m, FarEnd::kAnswers);
  LibraryLine silent_rs(kRs, FarEnd::kSilent);
  LibraryLine silent_b3m(kB3m, FarEnd::kSilent);
  if (!answered_rs.ok() || !answered_b3m.ok() || !silent_rs.ok() || !silent_b3m.ok()) {
    result.calls = -1;
    return result;
  }
  const std::pair<const Protocol*, LibraryLine*> answered[] = {{&kRs, &answered_rs},
                                                               {&kB3m, &answered_b3m}};
  const std::pair<const Protocol*, LibraryLine*> silent[] = {{&kRs, &silent_rs},
                                                             {&kB3m, &silent_b3m}};
  heap_counting_start();
  for (const auto& [p, line] : answered) {
    for (long i = 0; i < transactions; ++i) {
      std::uint8_t word[2];
      std::uint16_t status = 0;
      if (!p->read_word(line->port(), 1, 0x2A, word, 100, &status)) ++result.failed;
      ++result.calls;
    }
  }
  for (const auto& [p, line] : silent) {
    for (int i = 0; i < silent_receives; ++i) {
      std::uint8_t buffer[256];
      std::int32_t received = 0;
      std::uint16_t status = 0;
      p->receive_packet(line->port(), buffer, sizeof buffer, &received, 2, &status);
      ++result.calls;
    }
  }
  result.after_open = heap_counting_stop();
  return result;
}

}  // namespace bench
