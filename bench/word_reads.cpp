/*
 * Makes its reads one after another, clearing word and status each time so that a failed read
 * cannot pass on leftovers.
 */
#include "word_reads.h"

namespace bench {

long word_reads(const Protocol& p, ComPort* port, long count) {
  long right = 0;
  for (long i = 0; i < count; ++i) {
    std::uint8_t word[2] = {};
    std::uint16_t status = 0;
    if (p.calls->read_word(port, kId, kAddress, word, kBudgetMs, &status) && status == 0 &&
        word[0] == kId && word[1] == kAddress)
      ++right;
  }
  return right;
}

}  // namespace bench
