# line_rates.sh DEVICE EXACT... -- OTHER...: which rates set on DEVICE reach
# the host's virtual bus as they were asked. The host's bus has, for each
# rate R of both lists, a servo whose UART runs at R and hears only requests
# sent within 2 % of it: servo 100 + (its place in the list). The rates before
# "--" must get through; the others are only reported. The host's bus trace
# ("line set to N baud") says what each one became.
. /vm/lib.sh
device=$1
shift
id=100 exact=1
for rate in "$@"; do
  if [ "$rate" = "--" ]; then
    exact=0
    continue
  fi
  out=$(rs-bus ping --port "$device" --baud "$rate" --id "$id" 2>&1)
  status=$?
  if [ $status -eq 0 ]; then
    echo "rate $rate: heard by servo $id (fixed at $rate)"
  elif [ $exact -eq 1 ]; then
    echo "FAILED: rate $rate: not heard by servo $id (fixed at $rate): $out"
    failures=$((failures + 1))
  else
    echo "rate $rate: not heard by servo $id (fixed at $rate): $out"
  fi
  id=$((id + 1))
done
finish
