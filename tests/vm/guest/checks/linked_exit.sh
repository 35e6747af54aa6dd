# linked_exit.sh DEVICE RATE: a host linked at build time against each
# library returns from main while its other threads wait in a receive on a
# real adapter (blocked: no servo answers; busy: calls keep coming), and the
# process ends cleanly. Skipped (77) where this build has no such hosts.
. /vm/lib.sh
device=$1 rate=$2
ran=0
for library in kovent dunmere; do
  host=/vm/bin/linked_exit_host_$library
  [ -x "$host" ] || continue
  for mode in blocked busy; do
    check "$library: the process ends cleanly, threads $mode in receives" \
      timeout 30 "$host" "$mode" "$device" "$rate"
    ran=1
  done
done
if [ $ran -eq 0 ]; then
  echo "no linked_exit_host_* programs in this build"
  exit 77
fi
finish
