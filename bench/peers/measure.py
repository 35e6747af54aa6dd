"""Rounds of transactions timed as the benchmark's C side times its own: the
CPU time and the wall time, per transaction. The CPU is the whole process's:
the package makes the main thread's calls on a thread of its own. The benchmark
asks for each round with a line on standard input, so that the rounds take
turns with its own; each answer is one line, "cpu_us wall_us failures". A
peer that cannot run says "skip: why" and ends."""

import sys
import time


def skip(why):
    print("skip: %s" % why, flush=True)
    sys.exit(0)


def serve_rounds(batch, transaction):
    # Warm up as the C side does: a quarter batch first.
    for _ in range(batch // 4):
        transaction()
    print("ready", flush=True)
    for _ in sys.stdin:
        failures = 0
        cpu = time.process_time()
        wall = time.perf_counter()
        for _ in range(batch):
            if not transaction():
                failures += 1
        wall = time.perf_counter() - wall
        cpu = time.process_time() - cpu
        print("%.4f %.4f %d" % (cpu * 1e6 / batch, wall * 1e6 / batch, failures), flush=True)
