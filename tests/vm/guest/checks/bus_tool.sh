# bus_tool.sh TOOL DEVICE RATE...: a bus tool's scan, read and write at each
# rate, on a real serial driver whose far end is the host's virtual bus
# (servos 1 and 2; servo 1 holds 0x1234 at address 42). DEVICE sim:PROTOCOL
# is a virtual bus inside the guest, on a pseudo-terminal.
. /vm/lib.sh
tool=$1 device=$2
shift 2
case $device in
  sim:*)
    # Emptied here, not by the background job's redirection: the wait below
    # must not see the device line of the bus an earlier check left there
    # before the new bus's shell has opened the file.
    : > /tmp/sim.out
    servo-sim --protocol "${device#sim:}" --id 1 --id 2 --memory 1:42=0x34,0x12 > /tmp/sim.out &
    sim=$!
    if ! wait_for_output /tmp/sim.out 10; then
      echo "FAILED: servo-sim named no device in 10 s"
      kill "$sim"
      exit 1
    fi
    device=$(head -n 1 /tmp/sim.out)
    ;;
esac
for rate in "$@"; do
  # A guest under emulation on a busy machine may answer late: a generous
  # timeout keeps a slow reply from reading as silence.
  run "$tool" scan --port "$device" --ids 0-3 --baud "$rate" --timeout 100
  shows "$tool finds servo 1 on $device at $rate" "^ID 1 at $rate baud\$"
  shows "$tool finds servo 2 on $device at $rate" "^ID 2 at $rate baud\$"
  shows "$tool finds no other on $device at $rate" "^2 servos found, no ID answered wrongly"
  expect "$tool reads $device at $rate" "= 0x1234" \
    "$tool" read --port "$device" --baud "$rate" --id 1 --address 42 --length 2
  word=$(printf '0x%04X' $((rate / 100 % 65536)))
  expect "$tool writes $device at $rate" "wrote" \
    "$tool" write --port "$device" --baud "$rate" --id 2 --address 0x40 --word "$word"
  expect "$tool reads back its write at $rate" "= $word" \
    "$tool" read --port "$device" --baud "$rate" --id 2 --address 0x40 --length 2
done
[ -z "${sim:-}" ] || { kill "$sim"; wait "$sim"; }
finish
