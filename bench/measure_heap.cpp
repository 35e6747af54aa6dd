// Heap use after open: every allocation in the process is counted while word
// reads and timed-out receives run on ports that are already open.
#include <cstdint>
#include <memory>
#include <vector>

#include "heap_counter.h"
#include "lines.h"
#include "measures.h"

namespace bench {

HeapResult measure_heap(long transactions, int silent_receives) {
  const auto all = all_protocols();
  HeapResult result;
  heap_counting_start();
  {
    // Opening allocates the port record: a count above zero here shows that
    // allocations inside the libraries reach the counter.
    LibraryLine probe(*all.front(), FarEnd::kSilent);
    result.by_open = heap_counting_stop();
  }

  // Every line open before the count starts: an answered and a silent one a
  // protocol.
  std::vector<std::unique_ptr<LibraryLine>> answered;
  std::vector<std::unique_ptr<LibraryLine>> silent;
  for (const Protocol* p : all) {
    answered.push_back(std::make_unique<LibraryLine>(*p, FarEnd::kAnswers));
    silent.push_back(std::make_unique<LibraryLine>(*p, FarEnd::kSilent));
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!answered[i]->ok() || !silent[i]->ok()) {
      result.calls = -1;
      return result;
    }
  }
  heap_counting_start();
  for (std::size_t k = 0; k < all.size(); ++k) {
    for (long i = 0; i < transactions; ++i) {
      std::uint8_t word[2];
      std::uint16_t status = 0;
      if (!all[k]->calls->read_word(answered[k]->port(), 1, 0x2A, word, 100, &status))
        ++result.failed;
      ++result.calls;
    }
  }
  for (std::size_t k = 0; k < all.size(); ++k) {
    for (int i = 0; i < silent_receives; ++i) {
      std::uint8_t buffer[256];
      std::int32_t received = 0;
      std::uint16_t status = 0;
      all[k]->calls->rx_packet(silent[k]->port(), buffer, sizeof buffer, &received, 2, &status);
      ++result.calls;
    }
  }
  result.after_open = heap_counting_stop();
  return result;
}

}  // namespace bench
