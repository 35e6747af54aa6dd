#!/usr/bin/env bash
# Builds the C# example (examples/csharp) with mono's compiler and runs it on a
# virtual bus for each protocol, through the Linux libraries; and checks that an
# open that fails is told in words, from the OS error the library left.
# Skipped (exit 77) where mono is not installed.
#
#   csharp_test.sh EXAMPLE_DIR WORK SERVO_SIM LIBRARY_PATH PROTOCOL...
set -euo pipefail
example=$1 work=$2 sim=$3 library_path=$4
shift 4

for tool in mcs mono; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: mono-mcs, mono-runtime)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
mcs -warnaserror -out:"$work/ServoExample.exe" "$example"/*.cs

sim_pid=
holder_pid=
stop_sim() {
  for pid in "$holder_pid" "$sim_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  sim_pid= holder_pid=
}
trap stop_sim EXIT

# expect_open_failure PROTOCOL DEVICE REASON: the example exits 1 and names
# the device and the reason.
expect_open_failure() {
  local status=0
  LD_LIBRARY_PATH=$library_path mono "$work/ServoExample.exe" "$1" "$2" \
    >"$work/open.out" 2>"$work/open.err" || status=$?
  cat "$work/open.err"
  [ "$status" = 1 ] || { echo "opening $2 exited $status, not 1"; exit 1; }
  grep -qF "cannot open $2: $3" "$work/open.err" || { echo "missing: cannot open $2: $3"; exit 1; }
}

for protocol in "$@"; do
  echo "== $protocol"
  # Servo 1 holds 0x1234 at address 42, low byte first.
  "$sim" --protocol "$protocol" --id 1 --memory 1:42=0x34,0x12 >"$work/$protocol-sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/$protocol-sim.out" ] && break
    sleep 0.05
  done
  device=$(head -n 1 "$work/$protocol-sim.out")
  [ -n "$device" ] || { echo "servo-sim named no device"; exit 1; }

  # Another process holds the device: the open says it is in use.
  if command -v flock >/dev/null; then
    # One process that holds the lock itself, so that killing it frees it.
    (exec 9<"$device" && flock -x 9 && echo held && exec sleep 60) >"$work/holder.out" &
    holder_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/holder.out" ] && break
      sleep 0.05
    done
    expect_open_failure "$protocol" "$device" "in use"
    kill "$holder_pid" && wait "$holder_pid" 2>/dev/null || true
    holder_pid=
  fi

  LD_LIBRARY_PATH=$library_path mono "$work/ServoExample.exe" "$protocol" "$device" |
    tee "$work/$protocol.out"
  stop_sim

  for expected in \
    "ID 1 answers; word at 42: 0x1234 (None, servo status 0x00)" \
    "1 servo(s) among IDs 0 to 9" \
    "a read from the broadcast ID is refused: BroadcastRead, servo status 0x00"; do
    grep -qF "$expected" "$work/$protocol.out" || { echo "missing: $expected"; exit 1; }
  done
done

for protocol in "$@"; do
  echo "== $protocol: opens that fail"
  expect_open_failure "$protocol" /nonexistent "no such device"
  expect_open_failure "$protocol" /dev/null "not a serial device"
done
