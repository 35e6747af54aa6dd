#!/usr/bin/env bash
# One example program (kovent_tour or dunmere_tour) against a virtual bus of its
# protocol: without --write it sends no packet that writes servo memory, which
# the bus's own trace of every packet shows; with --write it writes and reads
# back. Also its --version, --help, a mistake on its command line, and an open
# that fails, told in words.
#
#   tour_test.sh TOUR SERVO_SIM rs|b3m VERSION
set -uo pipefail
tour=$1 sim=$2 protocol=$3 version=$4
name=$(basename "$tour")

work=$(mktemp -d)
sim_pid=""
stop_bus() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=""
}
trap 'stop_bus; rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect_line FILE TEXT: FILE has a line holding TEXT.
expect_line() {
  grep -qF -- "$2" "$1" || fail "$(basename "$1") lacks \"$2\""
}
expect_no_line() {
  ! grep -qF -- "$2" "$1" || fail "$(basename "$1") has \"$2\""
}

# Servos 1 and 2, 1 with known memory where the program reads; the bus prints
# every packet it hears on standard error ("host : FA AF ...").
if [ "$protocol" = rs ]; then
  bus=(--protocol rs --id 1 --id 2 --memory 1:42=0x2C,0x01)
  memory_line="ID   1 memory 42..59: 2C 01 00"
  written="ID   1 wrote 0x1201 at 0x1E, read back 0x1201"
  all_written="ID   2 holds 0x42 at 0x1E"
  # RS: FA AF ID FLAG ADDRESS LENGTH COUNT ...; a packet that carries data
  # (length and count both above 0) writes. A ping has length 0, a read count 0.
  writes='$2 == "FA" && $3 == "AF" && $7 != "00" && $8 != "00"'
else
  bus=(--protocol b3m --id 1 --id 2 --memory 1:0=0x2C,0x01)
  memory_line="ID   1 memory 0..15: 2C 01 00"
  written="ID   1 wrote 0x2701 at 0x2C, read back 0x2701"
  all_written="ID   2 holds 0x52 at 0x2C"
  # B3M: SIZE COMMAND OPTION ID ...; command 0x04 writes.
  writes='$3 == "04"'
fi

# run_on_bus OUT [ARGS...]: the program on a fresh bus; the bus's trace of host
# packets goes to OUT.trace, the program's output to OUT.out and OUT.err.
run_on_bus() {
  local out=$1
  shift
  "$sim" "${bus[@]}" --verbose >"$work/bus.out" 2>"$work/bus.err" </dev/null &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/bus.out" ] && break
    sleep 0.05
  done
  local device
  device=$(head -n 1 "$work/bus.out")
  [ -n "$device" ] || { fail "servo-sim named no device"; cat "$work/bus.err"; return 1; }
  "$tour" --port "$device" --ids 0-3 "$@" >"$out.out" 2>"$out.err"
  echo $? >"$out.status"
  stop_bus
  grep '^host :' "$work/bus.err" | sed 's/^host : /host /' >"$out.trace"
}
count_writes() {
  awk "BEGIN { n = 0 } $writes { n++ } END { print n }" "$1"
}

echo "== read only by default"
run_on_bus "$work/read"
cat "$work/read.out"
[ "$(cat "$work/read.status")" = 0 ] || fail "exit status $(cat "$work/read.status") without --write"
expect_line "$work/read.out" "2 servo(s) found"
expect_line "$work/read.out" "$memory_line"
expect_line "$work/read.out" "Reading only: --write also writes to them"
expect_no_line "$work/read.out" "wrote"
[ -s "$work/read.trace" ] || fail "the bus heard nothing"
n=$(count_writes "$work/read.trace")
[ "$n" = 0 ] || { fail "$n packet(s) that write, without --write:"; grep . "$work/read.trace"; }

echo "== --write writes and reads back"
run_on_bus "$work/write" --write
cat "$work/write.out"
[ "$(cat "$work/write.status")" = 0 ] || fail "exit status $(cat "$work/write.status") with --write"
expect_line "$work/write.out" "$written"
expect_line "$work/write.out" "$all_written"
expect_no_line "$work/write.out" "Reading only"
n=$(count_writes "$work/write.trace")
# A word to each of the two servos, and one packet for both.
[ "$n" = 3 ] || fail "$n packet(s) that write with --write, not 3"

echo "== --version, --help and a mistake"
out=$("$tour" --version)
[ "$out" = "$name $version" ] || fail "--version printed \"$out\", not \"$name $version\""
"$tour" --help >"$work/help.out" 2>&1 || fail "--help exited $?"
expect_line "$work/help.out" "--write"
expect_line "$work/help.out" "Without --write nothing"
expect_line "$work/help.out" "can move the"
"$tour" --port /dev/null --ids 9-1 >"$work/mistake.out" 2>"$work/mistake.err"
status=$?
[ "$status" = 2 ] || fail "a bad --ids exited $status, not 2"
expect_line "$work/mistake.err" "--ids cannot be \"9-1\""
expect_line "$work/mistake.err" "usage: $name --port NAME"

echo "== an open that fails says why"
for case in "/nonexistent:no such device" "/dev/null:not a serial device"; do
  device=${case%%:*} reason=${case#*:}
  "$tour" --port "$device" >"$work/open.out" 2>"$work/open.err"
  status=$?
  cat "$work/open.err"
  [ "$status" = 1 ] || fail "opening $device exited $status, not 1"
  expect_line "$work/open.err" "$name: cannot open $device: $reason"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
