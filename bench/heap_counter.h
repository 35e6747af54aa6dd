/*
 * Counts heap allocations made anywhere in this process, the libraries under
 * test included, while counting is switched on. The allocator functions of
 * the C library are replaced in the benchmark binary; operator new reaches
 * them through malloc.
 */
#ifndef SERVO_BENCH_HEAP_COUNTER_H
#define SERVO_BENCH_HEAP_COUNTER_H

#ifdef __cplusplus
extern "C" {
#endif

void heap_counting_start(void);
/* Stops counting and returns the allocations since the last start. */
unsigned long heap_counting_stop(void);

#ifdef __cplusplus
}
#endif

#endif
