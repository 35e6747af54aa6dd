#!/usr/bin/env bash
# Under Wine, with no .NET or mono for Windows at hand (Debian has neither):
# a 64-bit and a 32-bit Windows process each load the DLLs that the C#
# example's resolver and mono config pick for their bitness, and are refused
# the other bitness's. Together with the resolver's printed choice (the C#
# example test) this shows that the names it picks are the ones that load.
#
#   csharp_windows_names_test.sh SOURCE_DIR DIST_DIR WORK WINE_PREFIX_SCRIPT
set -euo pipefail
source_dir=$1 dist=$2 work=$3 prefix_script=$4

rm -rf "$work"
mkdir -p "$work"
for dll in kovent_x64.dll kovent_x32.dll dunmere_x64.dll; do
  cp "$dist/$dll" "$work/"
done
x86_64-w64-mingw32-gcc-win32 -O2 -o "$work/load64.exe" "$source_dir/load_by_bitness.c"
i686-w64-mingw32-gcc-win32 -O2 -o "$work/load32.exe" "$source_dir/load_by_bitness.c"

prefix=$work/wine-prefix
bash "$prefix_script" create "$prefix"
trap 'bash "$prefix_script" remove "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all
(cd "$work" && wine load64.exe kovent_x64.dll dunmere_x64.dll kovent_x32.dll
 cd "$work" && wine load32.exe kovent_x32.dll kovent_x64.dll dunmere_x64.dll) | tr -d '\r' | tee "$work/loads.out"

# 193 is ERROR_BAD_EXE_FORMAT: a DLL of the other bitness.
diff -u - "$work/loads.out" <<'EXPECTED'
64-bit kovent_x64.dll: loaded
64-bit dunmere_x64.dll: loaded
64-bit kovent_x32.dll: refused (error 193)
32-bit kovent_x32.dll: loaded
32-bit kovent_x64.dll: refused (error 193)
32-bit dunmere_x64.dll: refused (error 193)
EXPECTED
