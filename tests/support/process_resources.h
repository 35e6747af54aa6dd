// What a process holds that a port could leave behind: file descriptors and
// heap in use.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <filesystem>

// Entries of /proc/self/fd; the descriptor that lists them is counted every
// time, so two counts compare.
inline std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Bytes the allocator has handed out and not had back. Under a sanitizer,
// whose allocator this does not see, it stays 0 and LeakSanitizer does the
// counting instead.
inline std::size_t heap_in_use() {
  return mallinfo2().uordblks;
}
