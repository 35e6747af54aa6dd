#!/usr/bin/env bash
# Links MSVC-ABI host programs against the MSVC import libraries in a dist
# folder (clang for *-windows-msvc targets and lld-link, as an MSVC user's
# linker would take them) and runs each under Wine beside its DLL. Skipped
# (exit 77) where clang, lld-link or Wine is missing.
#
#   msvc_link_test.sh DIST WORK DLL...      DLL: kovent_x64, kovent_x32, dunmere_x64
set -euo pipefail
dist=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

for tool in clang lld-link wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/wine WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot -i >/dev/null 2>&1

for dll in "$@"; do
  library=${dll%_*}
  case $dll in
    *_x64) target=x86_64-pc-windows-msvc machine=x64 ;;
    *_x32) target=i686-pc-windows-msvc machine=x86 ;;
  esac
  out=$work/$dll
  mkdir -p "$out"
  clang --target="$target" -ffreestanding -fno-builtin -O1 -Wall -Wextra -Werror \
    -I"$dist" -c "$here/msvc/${library}_msvc.c" -o "$out/consumer.obj"
  lld-link /nologo /nodefaultlib /entry:entry /subsystem:console /machine:"$machine" \
    /out:"$out/consumer.exe" "$out/consumer.obj" "$dist/$dll.lib"
  cp "$dist/$dll.dll" "$out/"
  status=0
  wine "$out/consumer.exe" || status=$?
  echo "$dll: consumer.exe linked against $dll.lib exits with $status"
  [ "$status" -eq 0 ]
done
