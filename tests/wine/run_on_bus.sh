#!/usr/bin/env bash
# Runs one Windows test program under Wine against a virtual servo bus:
# starts servo-sim with the options of BUS_ARGS (one to a line, # comments),
# maps its pseudo-terminal as PORT in the prefix, and runs the program with
# PORT as its argument (as \\.\PORT from COM10 on, the form Windows needs
# there). Passes only if the program exits 0 after its line "N passed, 0
# failed". When the program prints the line "unplug the bus" (device_loss.h),
# the bus stops there, as an unplugged adapter would.
#
# PORT is mapped by a link in the prefix's dosdevices, unless LINK is given:
# then PORT is one that wine_prefix.sh registered the way Wine registers
# serial ports (so that it stands in the system's device map, where a Windows
# port listing looks), pointed at LINK, and the bus puts its device there.
#
# Usage: run_on_bus.sh PREFIX SERVO_SIM BUS_ARGS PORT PROGRAM [LINK]
set -uo pipefail

prefix=$1
sim=$2
bus_args=$3
port=$4
program=$5
link=${6:-$prefix/dosdevices/${port,,}}
argument=$port
[[ ${port#COM} =~ ^[0-9]+$ ]] && [ "${port#COM}" -ge 10 ] && argument="\\\\.\\$port"

# Every wait is bounded.
readonly bus_start_tenths=100  # for the bus's first line
readonly program_seconds=150
readonly bus_stop_tenths=50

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
stop_bus() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  for _ in $(seq "$bus_stop_tenths"); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=""
}
trap 'stop_bus; rm -rf "$work"' EXIT

options=()
while read -r line; do
  case $line in '' | '#'*) continue ;; esac
  read -ra words <<<"$line"
  options+=("${words[@]}")
done <"$bus_args"

# Wine finds COMn as the link dosdevices/comn (or where the registered port
# points); the bus puts it there and removes it when it stops.
"$sim" "${options[@]}" --link "$link" >"$work/bus.out" 2>"$work/bus.err" </dev/null &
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
echo "bus: servo-sim ${options[*]}"
echo "     on $device, which the program opens as $port"

export WINEPREFIX=$prefix WINEDEBUG=-all
# The output goes to a file: Wine's own processes outlive the program and
# would hold a pipe open.
start=$SECONDS
timeout -k 5 "$program_seconds" wine "$program" "$argument" >"$work/program.out" 2>&1 </dev/null &
program_pid=$!
while kill -0 "$program_pid" 2>/dev/null; do
  if [ -n "$sim_pid" ] && tr -d '\r' <"$work/program.out" | grep -qx 'unplug the bus'; then
    stop_bus
  fi
  sleep 0.05
done
wait "$program_pid"
status=$?
tr -d '\r' <"$work/program.out"
echo "(the program ran for about $((SECONDS - start)) s under Wine)"

[ "$status" -ne 124 ] || fail "the program did not finish within $program_seconds s"
[ "$status" -eq 0 ] || fail "the program exited with status $status"
summary=$(tr -d '\r' <"$work/program.out" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)
[[ $summary == *" passed, 0 failed" ]] || fail "the program ended without its summary line"
