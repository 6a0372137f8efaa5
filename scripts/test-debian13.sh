#!/usr/bin/env bash
# Runs every test on Debian 13 (Qt 6.8) from a Debian 12 or 13 machine: a Debian 13 root made with
# debootstrap from the Debian archive this machine's apt already uses, the project's packages
# installed in it by scripts/install-deps.sh, and scripts/test.sh run there on a fresh copy of
# this checkout. Needs root (debootstrap and chroot); extra arguments go to ctest.
#   scripts/test-debian13.sh --bench [bench.py arguments]   runs bench/run.sh there instead.
# The root is kept in $TAVREL_DEBIAN13_ROOT (default ~/.cache/tavrel/debian13), outside the
# checkout; its packages are brought up to date whenever install-deps.sh changes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
command=scripts/test.sh
deps=--test
if [ "${1:-}" = --bench ]; then
  shift
  command=bench/run.sh
  deps=--bench
fi
target=${TAVREL_DEBIAN13_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrel/debian13}
suite=trixie

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=TAVREL_DEBIAN13_ROOT,XDG_CACHE_HOME,HOME "$0" "$@"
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
  echo "Making a Debian 13 root in $target from $mirror"
  rm -rf "$target"
  mkdir -p "$target"
  debootstrap --variant=minbase "$suite" "$target" "$mirror"
  touch "$target/.tavrel-bootstrapped"
fi
cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2> /dev/null || true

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
