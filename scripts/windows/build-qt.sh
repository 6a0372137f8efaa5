#!/usr/bin/env bash
# Builds Qt for Windows x86_64 with MinGW-w64 (the version and its sources are in qt.sh), only the
# modules and features the clock uses: qtbase, qtshadertools, qtdeclarative and qtmultimedia (its
# Windows Media Foundation backend).
#
# The result goes to a cache outside the checkout, TAVREL_CACHE (default ~/.cache/tavrel), as
# qt-<version>-mingw (TAVREL_QT_PREFIX chooses another place). A module already built from the same
# source with the same options is skipped. The host tools (moc, rcc, qmlcachegen, qsb, ...) are the
# Linux Qt of the same version in /usr: off Debian 13 the script runs itself in a Debian 13 root
# (see qt.sh).
#
# Sources: Debian's source packages of the release, downloaded into the cache's src folder with a
# deb-src entry of the cache's own, each checked against the checksum recorded in qt.sh.
#
# Usage: [TAVREL_CACHE=...] [TAVREL_JOBS=n] scripts/windows/build-qt.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/windows/qt.sh
. "$here/qt.sh"
on_qt_release || rerun_in_release_root "$(cd "$here/../.." && pwd)" "$here/build-qt.sh" "$@"

cache=$qt_cache
prefix=$qt_prefix
srcdir=$qt_sources
workdir=$cache/build-qt-$qt_version-mingw
jobs=${TAVREL_JOBS:-$(nproc)}
mingw=/usr/x86_64-w64-mingw32

log() { printf '[build-qt] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

install_packages() {
  local want=(
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
    cmake ninja-build perl python3 xz-utils ca-certificates
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
    qt6-shadertools-dev dpkg-dev)
  local missing=() p
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local _
  for _ in 1 2 3 4 5 6; do
    if DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"; then
      return 0
    fi
    log "apt-get failed (another install may hold the lock); retrying"
    sleep 20
  done
  die "could not install ${missing[*]}"
}

# Downloads Debian's source packages with a deb-src entry made from the system's own Debian entry,
# into lists of the cache's own: the system's apt configuration is left as it is.
download_debian_sources() {
  local need=() m
  for m in "${qt_modules[@]}"; do
    [ -f "$srcdir/${debian_tarball[$m]}" ] || need+=("${debian_package[$m]}=${debian_version[$m]}")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  mkdir -p "$srcdir/apt-lists/partial"
  # The archive of Debian's own packages that apt uses here (a mirror, a proxy or deb.debian.org).
  local mirror
  # shellcheck disable=SC2016 # apt's format, not the shell's
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(TARGET_OF)' 2> /dev/null |
    awk '$2 == "deb" && $1 !~ /security/ && $1 ~ /debian\/?$/ { print $1; exit }')
  mirror=${mirror:-http://deb.debian.org/debian/}
  cat > "$srcdir/debian-src.sources" <<EOT
Types: deb-src
URIs: $mirror
Suites: $qt_suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOT
  local apt=(apt-get -o "Dir::Etc::sourcelist=$srcdir/debian-src.sources"
    -o Dir::Etc::sourceparts=- -o "Dir::State::Lists=$srcdir/apt-lists")
  (cd "$srcdir" && "${apt[@]}" update && "${apt[@]}" source --download-only "${need[@]}")
}

check_sha256() { # file expected
  local got
  got=$(sha256sum "$1" | cut -d' ' -f1)
  [ "$got" = "$2" ] || die "checksum of $1 is $got, expected $2"
}

# Unpacks a tarball into a fresh directory and prints the directory of the source tree.
unpack() { # module tarball
  local dir=$workdir/src/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$2" -C "$dir" --strip-components=1
  echo "$dir"
}

# Header names the Windows SDK spells with capitals, as qtmultimedia includes them; MinGW's are
# lower case, so a folder of links on the include path stands in for a case-insensitive disk.
case_links() {
  local dir=$workdir/include-case
  rm -rf "$dir"
  mkdir -p "$dir"
  local name lower
  for name in Mferror.h Wmcodecdsp.h Mfidl.h Mfreadwrite.h Dbt.h InitGuid.h \
    Functiondiscoverykeys_devpkey.h Mfapi.h Mfobjects.h Propvarutil.h; do
    lower=$(echo "$name" | tr '[:upper:]' '[:lower:]')
    [ -f "$mingw/include/$lower" ] && ln -s "$mingw/include/$lower" "$dir/$name"
  done
  ln -s "$prefix/include/QtCore/qurl.h" "$dir/QUrl.h"
  echo "$dir"
}

module_options() { # module
  case "$1" in
    qtbase)
      echo -DCMAKE_TOOLCHAIN_FILE="$prefix/share/tavrel/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no \
        -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_openssl=OFF -DINPUT_openssl=no -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_widgets=OFF -DFEATURE_sql=OFF
      ;;
    qtshadertools)
      echo -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
      ;;
    qtdeclarative)
      echo -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_qml_debug=OFF -DFEATURE_qml_profiler=OFF -DFEATURE_qml_preview=OFF \
        -DFEATURE_qml_xmllistmodel=OFF -DFEATURE_quick_particles=OFF \
        -DFEATURE_quick_designer=OFF \
        -DFEATURE_quickcontrols2_fusion=ON -DFEATURE_quickcontrols2_imagine=OFF \
        -DFEATURE_quickcontrols2_fluentwinui3=OFF \
        -DFEATURE_quickcontrols2_material=OFF -DFEATURE_quickcontrols2_universal=OFF \
        -DFEATURE_quickcontrols2_macos=OFF -DFEATURE_quickcontrols2_ios=OFF
      ;;
    qtmultimedia)
      local lib=$mingw/lib
      echo -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF -DFEATURE_spatialaudio=OFF \
        -DFEATURE_spatialaudio_quick3d=OFF \
        -DWMF_MF_LIBRARY="$lib/libmf.a" -DWMF_MFUUID_LIBRARY="$lib/libmfuuid.a" \
        -DWMF_MFPLAT_LIBRARY="$lib/libmfplat.a" -DWMF_MFCORE_LIBRARY="$lib/libmfcore.a" \
        -DWMF_PROPSYS_LIBRARY="$lib/libpropsys.a" \
        -DCMAKE_CXX_FLAGS="-I$workdir/include-case"
      ;;
  esac
}

build_module() { # module tarball source-checksum
  local module=$1 tarball=$2 sum=$3
  local stamp=$prefix/.tavrel-built/$module
  local options
  options=$(module_options "$module")
  local key
  key=$(printf '%s\n%s\n' "$sum" "$options" | cat - "$here/mingw-w64-x86_64.cmake" | sha256sum | cut -d' ' -f1)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    log "$module: already built, skipped"
    echo "$module: already built" >> "$workdir/times"
    return 0
  fi
  local start=$SECONDS
  log "$module: unpacking"
  local source
  source=$(unpack "$module" "$tarball")
  [ "$module" = qtmultimedia ] && case_links > /dev/null
  local build=$workdir/build/$module
  rm -rf "$build"
  mkdir -p "$build"
  log "$module: configuring"
  # shellcheck disable=SC2086 # the options are words without spaces
  cmake -S "$source" -B "$build" -G Ninja $options > "$build/configure.log" 2>&1 \
    || { tail -n 40 "$build/configure.log" >&2; die "$module: configure failed (log: $build/configure.log)"; }
  log "$module: building with $jobs jobs"
  cmake --build "$build" --parallel "$jobs" > "$build/build.log" 2>&1 \
    || { grep -E 'error|Error' "$build/build.log" | head -n 30 >&2; die "$module: build failed (log: $build/build.log)"; }
  cmake --install "$build" > "$build/install.log" 2>&1 \
    || { tail -n 20 "$build/install.log" >&2; die "$module: install failed"; }
  mkdir -p "$prefix/.tavrel-built"
  echo "$key" > "$stamp"
  local took=$((SECONDS - start))
  log "$module: built in ${took} s"
  echo "$module: ${took} s" >> "$workdir/times"
  rm -rf "$source"
}

main() {
  local total=$SECONDS
  install_packages
  command -v /usr/lib/qt6/libexec/qmlcachegen > /dev/null || die "host qmlcachegen missing"
  mkdir -p "$srcdir" "$workdir" "$prefix/share/tavrel"
  : > "$workdir/times"
  # qtbase records the path of its toolchain file; a copy in the prefix keeps the prefix usable
  # when the checkout moves.
  cp "$here/mingw-w64-x86_64.cmake" "$prefix/share/tavrel/mingw-w64-x86_64.cmake"
  export TAVREL_QT_PREFIX=$prefix

  download_debian_sources
  local m
  for m in "${qt_modules[@]}"; do
    check_sha256 "$srcdir/${debian_tarball[$m]}" "${sha256[$m]}"
  done
  for m in "${qt_modules[@]}"; do
    build_module "$m" "$srcdir/${debian_tarball[$m]}" "${sha256[$m]}"
  done

  log "times:"
  sed 's/^/[build-qt]   /' "$workdir/times" >&2
  log "total: $((SECONDS - total)) s; Qt for Windows in $prefix ($(du -sh "$prefix" | cut -f1))"
}

main "$@"
