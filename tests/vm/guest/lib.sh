# Helpers of the guest's checks, sourced by each.

# wait_until SECONDS COMMAND...: true once COMMAND succeeds, tried every
# tenth of a second; false at the bound.
wait_until() {
  tenths=$(($1 * 10))
  shift
  until "$@"; do
    [ "$tenths" -gt 0 ] || return 1
    tenths=$((tenths - 1))
    sleep 0.1
  done
}

# wait_for_device PATH SECONDS, wait_for_gone PATH SECONDS
wait_for_device() { wait_until "$2" test -e "$1"; }
wait_for_gone() { wait_until "$2" test ! -e "$1"; }

# wait_for_output FILE SECONDS: true once FILE has a first line.
has_output() { head -n 1 "$1" 2> /dev/null | grep -q .; }
wait_for_output() { wait_until "$2" has_output "$1"; }

# The guest has no udev: the rig makes the /dev/serial/by-id links that
# udev's rules would, from each USB adapter's sysfs strings.
make_by_id_links() {
  mkdir -p /dev/serial/by-id
  rm -f /dev/serial/by-id/*
  for tty in /sys/class/tty/ttyUSB*; do
    [ -e "$tty" ] || continue
    name=${tty##*/}
    usb=$(readlink -f "$tty/device/../..")
    vendor=$(cat "$usb/manufacturer" 2>/dev/null | tr ' ' _)
    product=$(cat "$usb/product" 2>/dev/null | tr ' ' _)
    serial=$(cat "$usb/serial" 2>/dev/null | tr ' ' _)
    ln -sf "../../$name" "/dev/serial/by-id/usb-${vendor}_${product}_${serial}-if00-port0"
  done
}

# check WHAT COMMAND...: runs COMMAND, prints its output, and counts a
# failure when it exits non-zero.
failures=0
check() {
  what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED ($?): $what"
    failures=$((failures + 1))
  fi
}

# run COMMAND...: runs COMMAND and shows it with its output (both streams),
# which stays in $out for `shows`.
run() {
  out=$("$@" 2>&1)
  status=$?
  echo "\$ $* (exit $status)"
  echo "$out" | sed 's/^/  /'
}

# shows WHAT PATTERN: the last command's output has a line that matches
# PATTERN (a grep -E expression); else a failure.
shows() {
  if echo "$out" | grep -Eq -- "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1: no line matches /$2/"
    failures=$((failures + 1))
  fi
}

# expect WHAT PATTERN COMMAND...: run, then shows.
expect() {
  what=$1 pattern=$2
  shift 2
  run "$@"
  shows "$what" "$pattern"
}

# finish: the check's exit status.
finish() {
  [ "$failures" -eq 0 ]
  exit $?
}
