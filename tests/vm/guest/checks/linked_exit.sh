# linked_exit.sh RS_DEVICE B3M_DEVICE RATE: a host linked at build time
# against each library returns from main while its other threads are inside
# receives on a real adapter (blocked: one waits for a reply that never
# comes; busy: four send and receive without pause). The process must end at
# once and cleanly, and leave the device free for the next program. Skipped
# (77) where this build has no such hosts.
. /vm/lib.sh
rate=$3
ran=0
for library in kovent dunmere; do
  host=/vm/bin/linked_exit_host_$library
  [ -x "$host" ] || continue
  device=$1
  [ $library = kovent ] || device=$2
  for mode in blocked busy; do
    check "$library on $device: ends cleanly, threads $mode in receives" \
      timeout 30 "$host" "$mode" "$device" "$rate"
    run rs-bus ports
    shows "$device is free after the $library host's exit" "^ *$device .*ftdi_sio\)\$"
    ran=1
  done
done
if [ $ran -eq 0 ]; then
  echo "no linked_exit_host_* programs in this build"
  exit 77
fi
finish
