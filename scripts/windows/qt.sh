# shellcheck shell=bash
# shellcheck disable=SC2034 # the settings below are for the scripts that source this file
# Sourced by build-qt.sh and build.sh: which Qt the Windows build uses, where its sources come
# from, and where the two scripts run.
#
# Qt for Windows is Qt 6.8.2 (an LTS release), cross-built from Debian 13's source packages. Its
# host tools (moc, rcc, qmlcachegen, qsb, ...) must be the same version, so the scripts run where
# Debian 13's Qt is in /usr: on a Debian 13 machine directly, on any other in a Debian 13 root
# (TAVREL_DEBIAN13_ROOT, default ~/.cache/tavrel/debian13, the root scripts/test-debian13.sh uses;
# made here with debootstrap when there is none). There the checkout, TAVREL_CACHE and
# TAVREL_WINDOWS_BUILD are at the same paths as here; a TAVREL_QT_PREFIX must lie in one of them.

qt_version=6.8.2
qt_suite=trixie
qt_modules=(qtbase qtshadertools qtdeclarative qtmultimedia)
declare -A debian_package=(
  [qtbase]=qt6-base [qtshadertools]=qt6-shadertools [qtdeclarative]=qt6-declarative
  [qtmultimedia]=qt6-multimedia)
# apt-get source takes an exact version only ("6.8.2*" is not found), so the Debian revisions are
# named too.
declare -A debian_version=(
  [qtbase]=6.8.2+dfsg-9+deb13u2 [qtshadertools]=6.8.2-3 [qtdeclarative]=6.8.2+dfsg-7
  [qtmultimedia]=6.8.2-8)
declare -A debian_tarball=(
  [qtbase]=qt6-base_6.8.2+dfsg.orig.tar.xz
  [qtshadertools]=qt6-shadertools_6.8.2.orig.tar.xz
  [qtdeclarative]=qt6-declarative_6.8.2+dfsg.orig.tar.xz
  [qtmultimedia]=qt6-multimedia_6.8.2.orig.tar.xz)
# As the .dsc files of those revisions give them.
declare -A sha256=(
  [qtbase]=e0dddfea4dabb8ae4ad9224d674bef21cd101a6a5126fe988e3af69b251260b8
  [qtshadertools]=d1d5f90e8885fc70d63ac55a4ce4d9a2688562033a000bc4aff9320f5f551871
  [qtdeclarative]=1a1ba5ca63ce147ccf172736173af23d6fac4dc1bfdc5eb8fd61f1a5bde8c47a
  [qtmultimedia]=34f561fdc07b158bcc4ad040b596fc6086c48908060e854b473b557e4feb1569)
declare -A module_title=(
  [qtbase]="Qt Base" [qtshadertools]="Qt Shader Tools" [qtdeclarative]="Qt Declarative"
  [qtmultimedia]="Qt Multimedia")

qt_cache=${TAVREL_CACHE:-$HOME/.cache/tavrel}
qt_prefix=${TAVREL_QT_PREFIX:-$qt_cache/qt-$qt_version-mingw}
qt_sources=$qt_cache/src

# True where /usr holds the host tools of $qt_version's release.
on_qt_release() {
  [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = "$qt_suite" ]
}

# Runs the calling script again in the Debian 13 root, and exits with its exit code, with the checkout and the cache at the same
# paths as here (so the Qt prefix it leaves is usable from both sides) and the environment that
# chooses them. The mounts live in a mount namespace of their own and go when the script ends.
rerun_in_release_root() { # checkout script [arguments]
  local checkout=$1 script=$2
  shift 2
  local target=${TAVREL_DEBIAN13_ROOT:-$HOME/.cache/tavrel/debian13}
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=TAVREL_DEBIAN13_ROOT,TAVREL_CACHE,TAVREL_QT_PREFIX,TAVREL_JOBS,TAVREL_WINDOWS_BUILD,HOME \
      "$script" "$@"
  fi
  if [ ! -f "$target/.tavrel-bootstrapped" ]; then
    command -v debootstrap > /dev/null ||
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
    local mirror
    # shellcheck disable=SC2016 # apt's format, not the shell's
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(TARGET_OF)' 2> /dev/null |
      awk '$2 == "deb" && $1 !~ /security/ && $1 ~ /debian\/?$/ { print $1; exit }')
    mirror=${mirror:-http://deb.debian.org/debian/}
    echo "Making a Debian 13 root in $target from $mirror" >&2
    rm -rf "$target"
    mkdir -p "$target"
    debootstrap --variant=minbase "$qt_suite" "$target" "$mirror"
    touch "$target/.tavrel-bootstrapped"
  fi
  cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2> /dev/null || true
  mkdir -p "$qt_cache"
  local build=${TAVREL_WINDOWS_BUILD:-}
  [ -z "$build" ] || mkdir -p "$build"
  echo "Running $(basename "$script") in the Debian 13 root $target" >&2
  local rc=0
  # shellcheck disable=SC2016 # expanded by the inner shell
  TAVREL_CHECKOUT=$checkout TAVREL_CACHE=$qt_cache TAVREL_WINDOWS_BUILD=$build unshare --mount --propagation private -- bash -c '
    r=$1; shift
    for d in /proc /sys /dev; do mount --rbind "$d" "$r$d"; done
    for d in "$TAVREL_CHECKOUT" "$TAVREL_CACHE" ${TAVREL_WINDOWS_BUILD:+"$TAVREL_WINDOWS_BUILD"}; do
      mkdir -p "$r$d"
      mount --bind "$d" "$r$d"
    done
    exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      TAVREL_CACHE="$TAVREL_CACHE" ${TAVREL_QT_PREFIX:+TAVREL_QT_PREFIX="$TAVREL_QT_PREFIX"} \
      ${TAVREL_JOBS:+TAVREL_JOBS="$TAVREL_JOBS"} \
      ${TAVREL_WINDOWS_BUILD:+TAVREL_WINDOWS_BUILD="$TAVREL_WINDOWS_BUILD"} "$@"' _ "$target" \
    "$script" "$@" || rc=$?
  # The script has run there: it is not run here as well.
  exit "$rc"
}
