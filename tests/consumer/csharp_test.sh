#!/usr/bin/env bash
# Builds the C# example (examples/csharp) with mono's compiler and runs it on a
# virtual bus for each protocol, through the Linux libraries; checks that an
# open that fails is told in words, from the OS error the library left; and
# checks the names the example loads on Windows: its resolver's choice for each
# bitness (against the DLLs in DIST_DIR, where set), and its dllmap for mono,
# exercised on Linux by loading the libraries under their Windows file names.
# Skipped (exit 77) where mono is not installed.
#
#   [DIST_DIR=build/dist] csharp_test.sh EXAMPLE_DIR WORK SERVO_SIM LIBRARY_PATH PROTOCOL...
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
cp "$example/ServoExample.exe.config" "$work/"
here=$(cd "$(dirname "$0")" && pwd)

echo "== the Windows file names the resolver picks"
mcs -warnaserror -out:"$work/LibraryNames.exe" "$here/csharp/LibraryNames.cs" "$example/LibraryResolver.cs"
mono "$work/LibraryNames.exe" | tee "$work/names.out"
diff -u - "$work/names.out" <<'EOF' || { echo "the resolver picks other names"; exit 1; }
windows 64 kovent: kovent_x64.dll
windows 32 kovent: kovent_x32.dll
windows 64 dunmere: dunmere_x64.dll
windows 32 dunmere: refused: dunmere has no 32-bit Windows DLL (only dunmere_x64.dll): run this program as a 64-bit process
EOF
if [ -n "${DIST_DIR:-}" ]; then
  for dll in kovent_x64.dll kovent_x32.dll dunmere_x64.dll; do
    [ -f "$DIST_DIR/$dll" ] || { echo "the resolver's $dll is not in $DIST_DIR"; exit 1; }
  done
fi
# The Windows entries of the mono config name the same files.
for entry in 'dll="kovent" os="windows" wordsize="64" target="kovent_x64.dll"' \
             'dll="kovent" os="windows" wordsize="32" target="kovent_x32.dll"' \
             'dll="dunmere" os="windows" wordsize="64" target="dunmere_x64.dll"'; do
  grep -qF "$entry" "$example/ServoExample.exe.config" || { echo "config lacks: $entry"; exit 1; }
done

# find_library NAME: the Linux library's SONAME file in LIBRARY_PATH.
find_library() {
  local dir dirs
  IFS=: read -ra dirs <<<"$library_path"
  for dir in "${dirs[@]}"; do
    [ -e "$dir/lib$1.so.1" ] && { echo "$dir/lib$1.so.1"; return; }
  done
}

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
  # Emptied here, not by the background job's redirection, so that the wait
  # below cannot see an earlier bus's device line before the job has opened
  # the file (the same file serves the Windows-name run further down).
  : >"$work/$protocol-sim.out"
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
    : >"$work/holder.out"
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
    "ID 1 answers; word at 42: 0x1234 (servo status 0x00)" \
    "1 servo(s) among IDs 0 to 9" \
    "a read from the broadcast ID is refused: BroadcastRead, servo status 0x00"; do
    grep -qF "$expected" "$work/$protocol.out" || { echo "missing: $expected"; exit 1; }
  done
  ! grep -F "None" "$work/$protocol.out" || { echo "a success printed as None"; exit 1; }
done

# The config's Windows entries as mono applies them: the same file with "linux"
# for "windows", in a folder where the Linux libraries are present only under
# the 64-bit Windows names and no library path is set. The example then runs
# only if mono mapped each name to its _x64 file by the 64-bit word size.
forced=$work/forced-windows-names
mkdir -p "$forced"
cp "$work/ServoExample.exe" "$forced/"
grep -v 'os="linux"' "$example/ServoExample.exe.config" | sed 's/os="windows"/os="linux"/' \
  >"$forced/ServoExample.exe.config"
for protocol in "$@"; do
  case $protocol in
    rs) ln -sf "$(find_library kovent)" "$forced/kovent_x64.dll" ;;
    b3m) ln -sf "$(find_library dunmere)" "$forced/dunmere_x64.dll" ;;
  esac
  echo "== $protocol through its 64-bit Windows file name"
  : >"$work/$protocol-sim.out"
  "$sim" --protocol "$protocol" --id 1 --memory 1:42=0x34,0x12 >"$work/$protocol-sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/$protocol-sim.out" ] && break
    sleep 0.05
  done
  device=$(head -n 1 "$work/$protocol-sim.out")
  (cd "$forced" && env -u LD_LIBRARY_PATH MONO_LOG_LEVEL=info MONO_LOG_MASK=dll \
    mono ServoExample.exe "$protocol" "$device") >"$work/$protocol-forced.out" 2>&1 || {
    cat "$work/$protocol-forced.out"; echo "not loaded through its Windows name"; exit 1; }
  stop_sim
  grep -F "DllImport loaded library" "$work/$protocol-forced.out" | sort -u
  grep -q "DllImport loaded library '[^']*_x64\.dll'" "$work/$protocol-forced.out" ||
    { echo "mono did not load an _x64.dll"; exit 1; }
  grep -qF "ID 1 answers; word at 42: 0x1234" "$work/$protocol-forced.out" ||
    { echo "the example did not read through it"; exit 1; }
done

for protocol in "$@"; do
  echo "== $protocol: opens that fail"
  expect_open_failure "$protocol" /nonexistent "no such device"
  expect_open_failure "$protocol" /dev/null "not a serial device"
done

echo "== a library that is not found is named, with where to put it"
for protocol in "$@"; do
  status=0
  (cd "$work" && env -u LD_LIBRARY_PATH mono ServoExample.exe "$protocol" /nonexistent) \
    >"$work/missing.out" 2>&1 || status=$?
  cat "$work/missing.out"
  [ "$status" = 1 ] && grep -q "^cannot load the .* library (lib.*\.so\.1): put it beside ServoExample.exe" \
    "$work/missing.out" || { echo "a missing library exited $status without saying which"; exit 1; }
done

echo "== usage names each protocol's default rate"
status=0
mono "$work/ServoExample.exe" 2>"$work/usage.err" || status=$?
[ "$status" = 2 ] && grep -qF "115200 for rs and 1500000 for b3m" "$work/usage.err" ||
  { cat "$work/usage.err"; echo "usage exited $status without the default rates"; exit 1; }
