/*
 * The allocator entry points, each counting one allocation while counting is
 * on and handing the work to the C library's own allocator. Calls from the
 * shared libraries resolve to these: the executable comes first in symbol
 * lookup. free() is replaced too, so that every block goes back to the
 * allocator that made it.
 */
#include "heap_counter.h"

#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>

/* The C library's own allocator, under the names it exports for this. */
/* NOLINTBEGIN(bugprone-reserved-identifier) */
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);
/* NOLINTEND(bugprone-reserved-identifier) */

/* The binary is built with hidden visibility; these must be seen by the
 * shared libraries' symbol lookup. */
#define EXPORTED __attribute__((visibility("default")))

static atomic_bool counting;
static atomic_ulong allocations;

static void note(void) {
  if (atomic_load_explicit(&counting, memory_order_relaxed))
    atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
}

void heap_counting_start(void) {
  atomic_store(&allocations, 0);
  atomic_store(&counting, 1);
}

unsigned long heap_counting_stop(void) {
  atomic_store(&counting, 0);
  return atomic_load(&allocations);
}

EXPORTED void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}

EXPORTED void* calloc(size_t count, size_t size) {
  note();
  return __libc_calloc(count, size);
}

EXPORTED void* realloc(void* block, size_t size) {
  note();
  return __libc_realloc(block, size);
}

EXPORTED void* memalign(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}

EXPORTED void* aligned_alloc(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}

EXPORTED int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  note();
  void* block = __libc_memalign(alignment, size);
  if (block == NULL) return ENOMEM;
  *out = block;
  return 0;
}

EXPORTED void free(void* block) {
  __libc_free(block);
}
