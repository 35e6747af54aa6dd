# syscalls.sh DEVICE COUNT RATE...: system calls and CPU per word read on a
# USB adapter against the same on a pseudo-terminal (a virtual bus inside the
# guest), at each rate. The CPU comes from a run without strace, which slows
# every call it sees.
. /vm/lib.sh
device=$1 count=$2
shift 2
# Emptied here, not by the background job's redirection, so that the wait
# cannot see an earlier check's bus line before the job has opened the file.
: > /tmp/sim.out
servo-sim --protocol rs --id 1 --memory 1:42=0x34,0x12 > /tmp/sim.out 2>&1 &
sim=$!
if ! wait_for_output /tmp/sim.out 10; then
  echo "FAILED: servo-sim named no device in 10 s"
  kill "$sim"
  exit 1
fi
pty=$(head -n 1 /tmp/sim.out)
for rate in "$@"; do
  for line in "$device" "$pty"; do
    check "$count reads on $line at $rate" word_reads "$line" "$rate" "$count"
    strace -c -o /tmp/strace.out word_reads "$line" "$rate" "$count" > /dev/null
    echo "system calls of $count reads on $line at $rate:"
    cat /tmp/strace.out
    awk -v n="$count" '$NF == "total" { printf "  %.1f system calls per read\n", $4 / n }' /tmp/strace.out
  done
done
kill "$sim"
wait "$sim"
finish
