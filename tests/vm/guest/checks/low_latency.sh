# low_latency.sh DEVICE: the library's low-latency test on a real USB adapter.
. /vm/lib.sh
sysfs=/sys/class/tty/${1##*/}/device/latency_timer
echo "latency_timer before: $(cat "$sysfs")"
expect "low latency while open, as found after close (run, not skipped)" \
  "\[  PASSED  \] 1 test" \
  env SERVO_TEST_SERIAL_DEVICE="$1" posix_tests --gtest_filter='LowLatency.*'
echo "latency_timer after: $(cat "$sysfs")"
finish
