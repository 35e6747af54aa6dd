# port_listing.sh: the bus tool's list of ports from the guest's real sysfs:
# the USB adapters with their IDs, driver and serial number, and the UARTs.
# The by-id names are links the rig makes (the guest has no udev).
#   port_listing.sh UART: UART, the board's own serial port, is listed too.
. /vm/lib.sh
uart=$1
ls -l /dev/serial/by-id
expect "the first adapter, with its USB ID, serial number and driver" \
  "/dev/ttyUSB0 .*0403:6001.*serial RS-FTDI-1.*ftdi_sio" rs-bus ports
expect "its by-id name" "/dev/serial/by-id/usb-.*RS-FTDI-1.*port0" rs-bus ports
expect "the second adapter" "/dev/ttyUSB1 .*0403:6001.*serial B3M-FTDI-2.*ftdi_sio" b3m-bus ports
expect "the board's UART" "^ *$uart " rs-bus ports
rs-bus ports --json
finish
