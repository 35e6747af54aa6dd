# refused_rate.sh DEVICE RATE KEPT: a 16550 asked for more than its clock
# allows takes the setting without an error and keeps the rate it had. The
# bus tool's open fails, says what the driver set, and leaves the device at
# its earlier rate.
. /vm/lib.sh
device=$1 rate=$2 kept=$3

check "the device runs at $kept" rs-bus ping --port "$device" --baud "$kept" --id 1
expect "the driver's own rate, in words" \
  "the driver of $device set $kept baud when asked for $rate: that device cannot run at $rate" \
  rs-bus ping --port "$device" --baud "$rate" --id 1
check "the tool failed" [ "$status" -ne 0 ]
check "the device still runs at $kept" rs-bus ping --port "$device" --baud "$kept" --id 1
finish
