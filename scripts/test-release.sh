#!/usr/bin/env bash
# Runs every test on another Debian release from a Debian 12 or 13 machine: a root of that release
# made with debootstrap from the Debian archive this machine's apt already uses, the project's
# packages installed in it by scripts/install-deps.sh, and scripts/test.sh run there on a fresh copy
# of this checkout. Needs root (debootstrap and chroot); extra arguments go to ctest.
#   scripts/test-release.sh RELEASE [ctest arguments]
#   scripts/test-release.sh RELEASE --bench [bench.py arguments]   runs bench/run.sh there instead.
# RELEASE is one of
#   debian13   Debian 13 "trixie" (Qt 6.8), root in $TAVREL_DEBIAN13_ROOT (~/.cache/tavrel/debian13)
#   sid        Debian's development release (Qt 6.11), root in $TAVREL_SID_ROOT (~/.cache/tavrel/sid)
# scripts/test-debian13.sh and scripts/test-sid.sh are this script with the release named.
# Each root is kept outside the checkout; its packages are brought up to date whenever
# install-deps.sh changes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavrel
release=${1:-}
shift || true
# The release's suite, its root and whether the archive may serve its Release file expired:
# the development release's is signed anew only now and then, so a mirror or a proxy may hand out
# one whose Valid-Until has passed, which apt refuses unless told (in that root only) to accept it.
case "$release" in
  debian13)
    name="Debian 13"
    suite=trixie
    target=${TAVREL_DEBIAN13_ROOT:-$cache/debian13}
    expired_release_ok=false
    ;;
  sid)
    name="Debian sid"
    suite=sid
    target=${TAVREL_SID_ROOT:-$cache/sid}
    expired_release_ok=true
    ;;
  *)
    echo "usage: $0 debian13|sid [--bench] [arguments...]" >&2
    exit 2
    ;;
esac

command=scripts/test.sh
deps=--test
if [ "${1:-}" = --bench ]; then
  shift
  command=bench/run.sh
  deps=--bench
fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=TAVREL_DEBIAN13_ROOT,TAVREL_SID_ROOT,XDG_CACHE_HOME,HOME \
    "$0" "$release" "$@"
fi

for tool in debootstrap unshare; do
  if ! command -v "$tool" > /dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
    break
  fi
done

# The archive of Debian's own packages that apt uses here (a mirror, a proxy or deb.debian.org).
mirror=$(apt-get indextargets --format '$(REPO_URI) $(TARGET_OF)' 2> /dev/null \
  | awk '$2 == "deb" && $1 !~ /security/ && $1 ~ /debian\/?$/ { print $1; exit }')
mirror=${mirror:-http://deb.debian.org/debian/}

# Runs a command in the root with /proc, /sys and /dev of this machine; the mounts live in a
# mount namespace of their own, so they go when the command ends, however it ends.
in_root() {
  unshare --mount --propagation private -- bash -c '
    r=$1; shift
    mount --rbind /proc "$r/proc"
    mount --rbind /sys "$r/sys"
    mount --rbind /dev "$r/dev"
    exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' _ "$target" "$@"
}

if [ ! -f "$target/.tavrel-bootstrapped" ]; then
  echo "Making a $name root in $target from $mirror"
  rm -rf "$target"
  mkdir -p "$target"
  debootstrap --variant=minbase "$suite" "$target" "$mirror"
  touch "$target/.tavrel-bootstrapped"
fi
cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2> /dev/null || true
# Written on every run, so a root made before it is mended too; the machine's own apt is untouched.
if [ "$expired_release_ok" = true ]; then
  echo 'Acquire::Check-Valid-Until "false";' > "$target/etc/apt/apt.conf.d/99tavrel-valid"
fi

stamp=$(sha256sum "$root/scripts/install-deps.sh" | cut -d' ' -f1)$deps
if [ "$(cat "$target/.tavrel-packages" 2> /dev/null)" != "$stamp" ]; then
  mkdir -p "$target/opt/tavrel"
  cp "$root/scripts/install-deps.sh" "$target/opt/tavrel/install-deps.sh"
  # Always refresh the lists: install-deps.sh does so only when something is missing.
  in_root apt-get update -qq
  in_root /opt/tavrel/install-deps.sh --test
  [ "$deps" = --test ] || in_root /opt/tavrel/install-deps.sh "$deps"
  echo "$stamp" > "$target/.tavrel-packages"
fi

# A fresh copy of the checkout: its files as they are now, without build folders.
copy=$target/opt/tavrel/src
rm -rf "$copy"
mkdir -p "$copy"
if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard \
    | (cd "$root" && tar --null --no-recursion --ignore-failed-read -T - -cf - 2> /dev/null) | tar -C "$copy" -xf -
else
  tar -C "$root" --exclude='./build*' -cf - . | tar -C "$copy" -xf -
fi

echo "Running $command on $(in_root sh -c '. /etc/os-release; echo "$PRETTY_NAME"')"
in_root "/opt/tavrel/src/$command" "$@"
