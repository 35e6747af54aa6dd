#!/bin/sh
# fetch_debian.sh CACHE OUT PACKAGE...
# Downloads Debian packages by name into CACHE, once per version, and unpacks
# each into OUT; nothing is installed on this machine. A kernel's meta package
# (linux-image-amd64, linux-image-arm64:arm64) stands for the kernel it
# depends on today, so the guest boots the kernel Debian currently ships.
# apt-get download needs no root; it needs the package lists that
# `apt-get update` fetched (for arm64, after `dpkg --add-architecture arm64`).
set -eu
cache=$1 out=$2
shift 2
mkdir -p "$cache" "$out"
for package in "$@"; do
  case $package in
    linux-image-amd64 | linux-image-arm64:arm64)
      arch=${package##*:}
      [ "$arch" = "$package" ] && arch=amd64
      real=$(apt-cache depends "$package" | sed -n 's/^ *Depends: \(linux-image-[^ ]*\).*/\1/p' | head -n 1)
      [ -n "$real" ] || { echo "fetch_debian: apt-cache knows no $package (run apt-get update)" >&2; exit 1; }
      package=$real
      case $package in *:*) ;; *) [ "$arch" = amd64 ] || package=$package:$arch ;; esac
      ;;
  esac
  name=${package%%:*}
  arch=${package#"$name"}
  arch=${arch#:}
  [ -n "$arch" ] || arch=$(dpkg --print-architecture)
  version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: //p')
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "fetch_debian: apt-cache has no version of $package (run apt-get update)" >&2
    exit 1
  fi
  # The file name apt-get gives it, an epoch's colon written as %3a.
  deb="$cache/${name}_$(printf %s "$version" | sed 's/:/%3a/')_$arch.deb"
  if [ ! -s "$deb" ]; then
    # As root apt-get would hand the download to its _apt user, who may not
    # reach a build tree; it downloads as root then, with a warning.
    sandbox=
    [ "$(id -u)" -ne 0 ] || sandbox="-o APT::Sandbox::User=root"
    # shellcheck disable=SC2086
    (cd "$cache" && apt-get download -q $sandbox "$name:$arch" >/dev/null) || {
      echo "fetch_debian: apt-get download $package failed (old package lists? apt-get update)" >&2
      exit 1
    }
  fi
  [ -s "$deb" ] || { echo "fetch_debian: no $deb after the download" >&2; exit 1; }
  dpkg-deb -x "$deb" "$out"
done
