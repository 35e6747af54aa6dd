#!/usr/bin/env bash
# Runs the port-listing test program under Wine with a virtual servo bus on
# PORT, a port that wine_prefix.sh registered the way Wine registers serial
# ports (so that it stands in the system's device map, where a Windows
# listing looks; a bare dosdevices link, as the other Wine tests use, is not
# in that map) and pointed at LINK, where the bus puts its device. Passes only
# if the program exits 0 after its line "N passed, 0 failed".
#
# Usage: ports_on_bus.sh PREFIX SERVO_SIM PORT LINK PROGRAM   (PORT: COM10 or above)
set -uo pipefail

prefix=$1
sim=$2
port=$3
link=$4
program=$5

readonly bus_start_tenths=100
readonly program_seconds=150

fail() {
  echo "$*" >&2
  exit 1
}

command -v wine >/dev/null || fail "wine is not installed (scripts/install-deps installs it)"
[ -d "$prefix/dosdevices" ] ||
  fail "no Wine prefix at $prefix (the test wine.prefix_create makes it)"
[ -x "$sim" ] || fail "no servo-sim at $sim"
[ -f "$program" ] || fail "no test program at $program"

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --protocol rs --id 1 --link "$link" >"$work/bus.out" 2>"$work/bus.err" </dev/null &
sim_pid=$!
for _ in $(seq "$bus_start_tenths"); do
  [ -s "$work/bus.out" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
device=$(head -n 1 "$work/bus.out")
if [ -z "$device" ] || [ ! -L "$link" ]; then
  cat "$work/bus.err" >&2
  fail "the bus did not start"
fi
echo "bus: servo-sim on $device, which Wine knows as $port"

export WINEPREFIX=$prefix WINEDEBUG=-all
start=$SECONDS
timeout -k 5 "$program_seconds" wine "$program" "\\\\.\\$port" >"$work/program.out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$work/program.out"
echo "(the program ran for about $((SECONDS - start)) s under Wine)"

[ "$status" -ne 124 ] || fail "the program did not finish within $program_seconds s"
[ "$status" -eq 0 ] || fail "the program exited with status $status"
summary=$(tr -d '\r' <"$work/program.out" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)
[[ $summary == *" passed, 0 failed" ]] || fail "the program ended without its summary line"
