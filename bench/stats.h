// Order statistics of a run's samples.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// Sorts its own copy, so the caller's samples keep their order; 4, 1, 3, 2 gives (2 + 3) / 2 =
// 2.5, and an empty run gives 0.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

inline double lowest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline double highest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

}  // namespace bench
