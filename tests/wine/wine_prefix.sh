#!/usr/bin/env bash
# Makes or removes the private Wine prefix of one test run, so that the tests
# never touch a user's own ~/.wine and always start from a fresh one.
#
# Usage: wine_prefix.sh create|remove PREFIX [COMn=PATH ...]
#
# Each COMn=PATH given to create is registered as Wine registers a serial
# port (HKLM\Software\Wine\Ports), so that it stands in the system's device
# map as a real port does; a test puts its bus at PATH later. Wine reads
# these when its server starts, so the server is stopped after them.
set -euo pipefail

action=$1
prefix=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all

if ! command -v wine >/dev/null; then
  echo "wine is not installed (scripts/install-deps installs it)" >&2
  exit 1
fi

# The prefix's own server and the Wine processes it keeps; no one else's.
stop_server() {
  if [ -d "$prefix" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
  fi
}

case $action in
  create)
    stop_server
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    log=$prefix.boot.log
    # No display here, and no need for Mono or Gecko. The output goes to a file:
    # the server that wineboot starts outlives it and would hold a pipe open.
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" timeout 150 wine wineboot -i >"$log" 2>&1 </dev/null ||
      [ ! -d "$prefix/dosdevices" ]; then
      cat "$log"
      echo "could not make the Wine prefix $prefix" >&2
      exit 1
    fi
    for mapping in "$@"; do
      if ! timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v "${mapping%%=*}" \
        /d "${mapping#*=}" /f >>"$log" 2>&1 </dev/null; then
        cat "$log"
        echo "could not register ${mapping%%=*} in $prefix" >&2
        exit 1
      fi
    done
    [ $# -eq 0 ] || stop_server
    echo "Wine prefix ready: $prefix"
    ;;
  remove)
    stop_server
    rm -rf "$prefix" "$prefix.boot.log"
    ;;
  *)
    echo "usage: $0 create|remove PREFIX" >&2
    exit 2
    ;;
esac
