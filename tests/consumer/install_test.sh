#!/usr/bin/env bash
# Installs a built tree into a fresh prefix, then builds a host program for
# each library against that prefix the two ways a user would, and runs it:
#   - a CMake project with find_package(<library>), compiled as C99;
#   - pkg-config --cflags --libs <library>, compiled as C++ (the header serves
#     both languages).
#
#   install_test.sh TREE WORK CMAKE GENERATOR MAKE_PROGRAM CC CXX LIBRARY...
# SERVO_INSTALLED_FILES names, relative to the prefix, the other files that
# the install must hold (the tools, the licence).
set -euo pipefail
tree=$1 work=$2 cmake=$3 generator=$4 make_program=$5 cc=$6 cxx=$7
shift 7
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$cmake" --install "$tree" --prefix "$prefix" >"$work/install.log"

# Every tool and the licence, wherever the libraries went.
for file in ${SERVO_INSTALLED_FILES:-}; do
  [ -e "$prefix/$file" ] || {
    echo "$file was not installed under $prefix" >&2
    exit 1
  }
done

# Where the libraries and .pc files went depends on the tree's libdir.
pc_path=$(find "$prefix" -name '*.pc' -printf '%h\n' | sort -u | paste -sd:)
lib_path=$(find "$prefix" -name 'lib*.so' -printf '%h\n' | sort -u | paste -sd:)
[ -n "$pc_path" ] && [ -n "$lib_path" ] || {
  echo "no .pc file or shared object installed under $prefix" >&2
  exit 1
}

echo "== find_package against $prefix"
libraries=$(IFS=';' && echo "$*")
"$cmake" -S "$here/project" -B "$work/cmake" -G "$generator" \
  -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DLIBRARIES="$libraries" >"$work/cmake-configure.log" ||
  { cat "$work/cmake-configure.log"; exit 1; }
"$cmake" --build "$work/cmake"
for library in "$@"; do
  # CMake records the imported library's folder as the program's run path.
  "$work/cmake/${library}_consumer"
done

if ! command -v pkg-config >/dev/null; then
  echo "SKIP: the pkg-config half: pkg-config is not installed (the find_package half passed)"
  exit 77
fi

echo "== pkg-config against $prefix"
for library in "$@"; do
  text=$(PKG_CONFIG_PATH=$pc_path pkg-config --cflags --libs "$library")
  echo "$library: $text"
  # pkg-config writes shell words, quoted: a prefix at a path with spaces
  # comes as "-I/a\ b/include", which only the shell's own parsing undoes.
  flags=()
  eval "flags=($text)"
  "$cxx" -x c++ -std=c++17 -Wall -Wextra -Werror -pedantic \
    "$here/project/${library}_consumer.c" -x none "${flags[@]}" -o "$work/${library}_pkg-config"
  LD_LIBRARY_PATH=$lib_path "$work/${library}_pkg-config"
done
