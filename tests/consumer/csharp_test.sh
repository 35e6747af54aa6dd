#!/usr/bin/env bash
# Builds the C# example (examples/csharp) with mono's compiler and runs it on a
# virtual bus for each protocol, through the Linux libraries. Skipped (exit 77)
# where mono is not installed.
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
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
}
trap stop_sim EXIT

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
