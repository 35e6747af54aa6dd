# open_failures.sh DEVICE ADAPTER: a real device that does not open, as the
# bus tool tells its user: held by another program, not permitted for an
# ordinary user, and gone with its adapter.
. /vm/lib.sh
device=$1 adapter=$2

# Emptied here, not by the background job's redirection (see bus_tool.sh).
: > /tmp/holder.out
unplug_host hold "$device" 10 > /tmp/holder.out &
holder=$!
wait_for_output /tmp/holder.out 10
cat /tmp/holder.out
expect "busy, naming the holder" "unplug_host.*$holder|$holder.*unplug_host" \
  rs-bus ping --port "$device" --id 1
kill "$holder"
wait "$holder" 2> /dev/null

# As udev leaves a serial device: the dialout group may use it, others not.
chgrp dialout "$device"
chmod 0660 "$device"
ls -l "$device"
expect "permission, for a user outside dialout" "dialout" \
  su -s /bin/sh -c "/vm/bin/rs-bus ping --port $device --id 1" nobody

echo "@@vm request unplug $adapter"
check "$device is gone" wait_for_gone "$device" 10
expect "no such device, after the unplug" "no such device" rs-bus ping --port "$device" --id 1
echo "@@vm request plug $adapter"
check "$device is back" wait_for_device "$device" 20
make_by_id_links
finish
