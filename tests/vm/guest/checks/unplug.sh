# unplug.sh DEVICE ADAPTER: the host pulls the USB adapter out while a host
# program is inside a read loop on it, then plugs it back in; the same name
# opens again and reads.
. /vm/lib.sh
device=$1 adapter=$2
check "the call in flight ends within its budget, inactive, closed at once" \
  unplug_host loop "$device" "$adapter" 500
check "$device is gone" wait_for_gone "$device" 10
dmesg | grep -i "disconnect" | tail -n 2
echo "@@vm request plug $adapter"
check "$device is back" wait_for_device "$device" 20
make_by_id_links
dmesg | grep -i "attached to" | tail -n 1
check "$device opens and reads after the replug" unplug_host read "$device"
finish
