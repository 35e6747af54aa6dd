#!/usr/bin/env bash
# One example program (kovent_tour or dunmere_tour) against a virtual bus of its
# protocol: without --write it sends no packet that writes servo memory, which
# the bus's own trace of every packet shows; with --write it writes and reads
# back. Also its --version, --help, a mistake on its command line, and an open
# that fails, told in words.
#
#   tour_test.sh TOUR SERVO_SIM rs|b3m VERSION [WINE_PREFIX COM_PORT]
#
# With a Wine prefix, TOUR is a Windows build, run under Wine with the bus
# mapped as COM_PORT in the prefix. Exits 77 (skipped) where Wine is missing.
set -uo pipefail
tour=$1 sim=$2 protocol=$3 version=$4 prefix=${5:-} com_port=${6:-}
name=$(basename "$tour" .exe)

if [ -n "$prefix" ]; then
  command -v wine >/dev/null || { echo "SKIP: wine is not installed"; exit 77; }
  [ -d "$prefix/dosdevices" ] || { echo "no Wine prefix at $prefix"; exit 1; }
  export WINEPREFIX=$prefix WINEDEBUG=-all
fi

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

# tour OUT ARGS...: runs the program; its output goes to OUT.out and OUT.err,
# its exit status to OUT.status. Under Wine the output goes to files (Wine's
# own processes outlive the program and would hold a pipe open) and loses its
# carriage returns.
tour() {
  local out=$1
  shift
  if [ -n "$prefix" ]; then
    timeout -k 5 120 wine "$tour" "$@" >"$out.out" 2>"$out.err" </dev/null
    echo $? >"$out.status"
    sed -i 's/\r$//' "$out.out" "$out.err"
  else
    "$tour" "$@" >"$out.out" 2>"$out.err" </dev/null
    echo $? >"$out.status"
  fi
}
expect_status() {  # OUT STATUS WHAT
  local got
  got=$(cat "$1.status")
  [ "$got" = "$2" ] || { fail "$3 exited $got, not $2"; cat "$1.out" "$1.err"; }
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

# tour_on_bus OUT [ARGS...]: the program on a fresh bus; the bus's trace of
# host packets goes to OUT.trace.
tour_on_bus() {
  local out=$1 link=() device
  shift
  [ -n "$prefix" ] && link=(--link "$prefix/dosdevices/${com_port,,}")
  # Emptied here, not by the background job's redirection, so that the wait
  # below cannot see the previous bus's device line before the job starts.
  : >"$work/bus.out"
  "$sim" "${bus[@]}" "${link[@]}" --verbose >"$work/bus.out" 2>"$work/bus.err" </dev/null &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/bus.out" ] && break
    sleep 0.05
  done
  device=$(head -n 1 "$work/bus.out")
  [ -n "$device" ] || { fail "servo-sim named no device"; cat "$work/bus.err"; return 1; }
  [ -n "$prefix" ] && device=$com_port
  tour "$out" --port "$device" --ids 0-3 "$@"
  stop_bus
  grep '^host :' "$work/bus.err" | sed 's/^host : /host /' >"$out.trace"
}
count_writes() {
  awk "BEGIN { n = 0 } $writes { n++ } END { print n }" "$1"
}

echo "== read only by default"
tour_on_bus "$work/read"
cat "$work/read.out"
expect_status "$work/read" 0 "a scan without --write"
expect_line "$work/read.out" "2 servo(s) found"
expect_line "$work/read.out" "$memory_line"
expect_line "$work/read.out" "Reading only: --write also writes to them"
expect_no_line "$work/read.out" "wrote"
[ -s "$work/read.trace" ] || fail "the bus heard nothing"
n=$(count_writes "$work/read.trace")
[ "$n" = 0 ] || { fail "$n packet(s) that write, without --write:"; cat "$work/read.trace"; }

echo "== --write writes and reads back"
tour_on_bus "$work/write" --write
cat "$work/write.out"
expect_status "$work/write" 0 "a scan with --write"
expect_line "$work/write.out" "$written"
expect_line "$work/write.out" "$all_written"
# Both tours name the one packet for all the servos alike.
expect_line "$work/write.out" "Synchronised write to 2 servo(s) sent"
expect_no_line "$work/write.out" "Reading only"
n=$(count_writes "$work/write.trace")
# A word to each of the two servos, and one packet for both.
[ "$n" = 3 ] || fail "$n packet(s) that write with --write, not 3"

echo "== --version, --help and a mistake"
tour "$work/version" --version
expect_status "$work/version" 0 "--version"
[ "$(cat "$work/version.out")" = "$name $version" ] ||
  fail "--version printed \"$(cat "$work/version.out")\", not \"$name $version\""
tour "$work/help" --help
expect_status "$work/help" 0 "--help"
expect_line "$work/help.out" "--write"
expect_line "$work/help.out" "Without --write nothing"
expect_line "$work/help.out" "can move the"
tour "$work/mistake" --port COM250 --ids 9-1
expect_status "$work/mistake" 2 "a bad --ids"
expect_line "$work/mistake.err" "--ids cannot be \"9-1\""
expect_line "$work/mistake.err" "usage: $name --port NAME"

echo "== an open that fails says why"
if [ -n "$prefix" ]; then
  # No such port in the prefix; and from COM10 on, the name Windows wants.
  opens=("COM250|no such device. Windows knows COM10 and above only with the \\\\.\\ prefix: write \\\\.\\COM250")
else
  opens=("/nonexistent|no such device" "/dev/null|not a serial device")
fi
for case in "${opens[@]}"; do
  device=${case%%|*} reason=${case#*|}
  tour "$work/open" --port "$device"
  cat "$work/open.err"
  expect_status "$work/open" 1 "opening $device"
  expect_line "$work/open.err" "$name: cannot open $device: $reason"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
