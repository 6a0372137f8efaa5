#!/usr/bin/env bash
# Cross-builds the clock for Windows x86_64 and writes a portable zip: Tavrel.exe with everything it
# loads beside it (Qt's DLLs, the platform and multimedia plugins, the QML modules it imports and
# the MinGW runtime), to unpack anywhere and run.
#
# Needs Qt for Windows from scripts/windows/build-qt.sh, found as that script leaves it: in the cache
# TAVREL_CACHE (default ~/.cache/tavrel), as qt-<version>-mingw (the version is in qt.sh), or at
# TAVREL_QT_PREFIX; Qt's sources in the cache's src folder give the licence texts and notices that
# go into the zip. Like build-qt.sh, it runs where the Linux Qt of that version is in /usr (off
# Debian 13, in a Debian 13 root: see qt.sh). Build directory: TAVREL_WINDOWS_BUILD (default
# build-windows in the checkout); the zip is written there as Tavrel-<version>-windows-x86_64.zip.
# TAVREL_JOBS: parallel build jobs (default: all cores).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${TAVREL_WINDOWS_BUILD:-$root/build-windows}
# shellcheck source=scripts/windows/qt.sh
. "$root/scripts/windows/qt.sh"
on_qt_release || TAVREL_WINDOWS_BUILD=$build rerun_in_release_root "$root" "$root/scripts/windows/build.sh" "$@"

prefix=$qt_prefix
jobs=${TAVREL_JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32
host_libexec=/usr/lib/qt6/libexec

log() { printf '[windows] %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

install_packages() {
  local want=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake ninja-build
    qt6-base-dev-tools qt6-declarative-dev-tools qt6-tools-dev qt6-l10n-tools icoutils zip python3
    fonts-dejavu-core
    mingw-w64-x86-64-dev)
  local missing=() p
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

install_packages
[ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] ||
  die "no Qt for Windows in $prefix: run scripts/windows/build-qt.sh with the same TAVREL_CACHE (or TAVREL_QT_PREFIX) first"
for module in "${qt_modules[@]}"; do
  tarball=${debian_tarball[$module]}
  [ -f "$qt_sources/$tarball" ] ||
    die "no $tarball in $qt_sources (its licence notices go into the zip): run scripts/windows/build-qt.sh with the same TAVREL_CACHE"
done
log "Qt $qt_version for Windows: $prefix"

version=$(sed -nE 's/^project\(Tavrel VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || die "no version in CMakeLists.txt"
name=Tavrel-$version-windows-x86_64

log "configuring in $build"
export TAVREL_QT_PREFIX=$prefix
mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" > "$build/configure.log" 2>&1 ||
  { tail -n 30 "$build/configure.log" >&2; die "configure failed"; }
log "building"
cmake --build "$build" --parallel "$jobs"

deploy=$build/deploy/$name
rm -rf "$build/deploy"
mkdir -p "$deploy"
cp "$build/Tavrel.exe" "$deploy/"

# Qt finds the plugins beside the executable; the QML modules in qml/.
cat > "$deploy/qt.conf" <<'EOF'
[Paths]
Prefix = .
Plugins = .
QmlImports = qml
EOF

# Plugins: the Windows platform and the Windows Media Foundation backend of Qt Multimedia.
mkdir -p "$deploy/platforms" "$deploy/multimedia"
cp "$prefix/plugins/platforms/qwindows.dll" "$deploy/platforms/"
cp "$prefix/plugins/multimedia/"*.dll "$deploy/multimedia/"

# QML modules: what the documents import, as Qt's import scanner follows it through the modules'
# own imports, and the modules Qt chooses at run time: the Windows style of the controls (the
# default style on Windows) and the Qt Quick implementation of the file dialog with the folder
# model it lists folders with.
modules_json=$build/qml-imports.json
# The documents of this Qt version only: qml/components/qt6.4/ is for Qt 6.4, qt6.5/ for later ones.
mapfile -t documents < <(find "$root/qml" -name '*.qml' -not -path '*/components/qt6.4/*' | sort)
"$host_libexec/qmlimportscanner" -qmlFiles "${documents[@]}" -importPath "$prefix/qml" > "$modules_json"
python3 - "$modules_json" "$prefix/qml" "$deploy/qml" <<'EOF'
import json, os, shutil, sys

imports, qml_root, target = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
wanted = {i["name"] for i in imports if i.get("type") == "module" and i.get("path")}
# The scanner also lists the styles QtQuick.Controls may import instead of its default; the clock
# uses Basic, which it imports, and Windows, the default style on Windows (which falls back on
# Fusion: its qmldir imports it).
other_styles = ("Material", "Imagine", "Universal", "macOS", "iOS")
wanted = {n for n in wanted
          if not any(n.startswith("QtQuick.Controls.%s" % s) for s in other_styles)}
wanted |= {"QtQuick.Controls.Windows", "QtQuick.NativeStyle", "QtQuick.Dialogs.quickimpl",
           "Qt.labs.folderlistmodel"}

def module_dir(name):
    return os.path.join(qml_root, *name.split("."))

# A module's directory holds its qmldir, plugin and documents; subdirectories with a qmldir of
# their own are other modules, copied only when wanted. A module whose qmldir prefers its
# resources loads its documents compiled from its plugin: their sources stay behind. So do the
# variants of documents for the styles not shipped (+Material/, +Universal/, +Imagine/).
unused_variants = {"+Material", "+Universal", "+Imagine", "+macOS", "+iOS"}
def copy_module(name):
    source = module_dir(name)
    qmldir = os.path.join(source, "qmldir")
    if not os.path.isfile(qmldir):
        sys.exit("QML module %s not found in %s" % (name, qml_root))
    compiled = any(line.startswith("prefer :/") for line in open(qmldir))
    for dirpath, dirnames, filenames in os.walk(source):
        if dirpath != source and os.path.isfile(os.path.join(dirpath, "qmldir")):
            dirnames[:] = []
            continue
        dirnames[:] = [d for d in dirnames if d not in unused_variants]
        kept = [f for f in filenames
                if not f.endswith((".qmltypes", ".debug", ".a", ".prl"))
                and not (compiled and f.endswith((".qml", ".js", ".mjs")))]
        if not kept:
            continue
        out = os.path.join(target, os.path.relpath(dirpath, qml_root))
        os.makedirs(out, exist_ok=True)
        for f in kept:
            shutil.copy2(os.path.join(dirpath, f), out)

# A module's qmldir names the modules it depends on or imports; those come too.
done = set()
todo = sorted(wanted)
while todo:
    name = todo.pop()
    if name in done:
        continue
    done.add(name)
    copy_module(name)
    for line in open(os.path.join(module_dir(name), "qmldir")):
        words = line.split()
        if words[:1] == ["optional"]:
            continue
        if words[:1] in (["depends"], ["import"]) and len(words) > 1:
            dep = words[1]
            if os.path.isfile(os.path.join(module_dir(dep), "qmldir")):
                todo.append(dep)
print("\n".join(sorted(done)))
EOF

# The typeface of the Linux build, which the clock selects on Windows (src/main.cpp), with its
# licence (it asks for the notice to go with every copy).
mkdir -p "$deploy/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  "$deploy/fonts/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$deploy/fonts/LICENSE-DejaVu.txt"

# Licences, in licenses/: the clock's (GPL-3.0), Qt's (LGPL-3.0, and the GPL-3.0 it adds to) from
# Qt's sources, the notices of the third-party parts of the Qt modules shipped (each module's
# qt_attribution.json files, with the licence texts they name), and the MinGW runtime's (GCC's
# runtime libraries and winpthreads, from Debian's copyright file). The font's stay in fonts/.
licences=$deploy/licenses
mkdir -p "$licences"
cp "$root/LICENSE" "$licences/Tavrel-GPL-3.0.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/MinGW-runtime.txt"
tarballs=()
for module in qtbase qtdeclarative qtmultimedia; do
  tarballs+=("${module_title[$module]}=${debian_tarball[$module]}")
done
python3 - "$qt_sources" "$licences" "$qt_version" "${tarballs[@]}" <<'EOF' || die "could not write Qt's licences"
import json, os, posixpath, sys, tarfile

sources, out, qt_version = sys.argv[1:4]
tarballs = [a.split("=", 1) for a in sys.argv[4:]]
notices = ["Third-party parts of the Qt %s modules in this folder, as Qt's sources list them" % qt_version,
           "(qt_attribution.json), with their licences.", ""]
def wanted(name):
    base = posixpath.basename(name).upper()
    return ("/LICENSES/" in name or name.endswith("qt_attribution.json")
            or base.startswith(("LICENSE", "COPYING", "NOTICE", "COPYRIGHT")))
for module, tarball in tarballs:
    files = {}
    with tarfile.open(os.path.join(sources, tarball)) as tar:
        for member in tar:
            if member.isfile() and member.size < 512 * 1024 and wanted(member.name):
                files[member.name] = tar.extractfile(member).read().decode("utf-8", "replace")
    if module == "Qt Base":
        top = next(iter(files)).split("/")[0]
        for name, target in (("LGPL-3.0-only.txt", "Qt-LGPL-3.0.txt"),
                             ("GPL-3.0-only.txt", "Qt-GPL-3.0.txt")):
            text = files.get("%s/LICENSES/%s" % (top, name))
            if text is None:
                sys.exit("no LICENSES/%s in %s" % (name, tarball))
            open(os.path.join(out, target), "w").write(text)
    for name in sorted(n for n in files if n.endswith("qt_attribution.json")):
        entries = json.loads(files[name], strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            notices += ["=" * 78, "%s: %s %s" % (module, entry.get("Name", "?"), entry.get("Version", "")),
                        "License: %s" % entry.get("License", "?")]
            copyright = entry.get("Copyright")
            if copyright:
                # One text, or (from Qt 6.8) a list of lines.
                if isinstance(copyright, list):
                    copyright = "\n".join(copyright)
                notices.append("Copyright: " + copyright.strip())
            licence_files = entry.get("LicenseFile") or entry.get("LicenseFiles") or []
            for licence in [licence_files] if isinstance(licence_files, str) else licence_files:
                path = posixpath.normpath(posixpath.join(posixpath.dirname(name), licence))
                if path in files:
                    notices += ["", files[path].strip()]
            notices.append("")
open(os.path.join(out, "Qt-third-party-notices.txt"), "w").write("\n".join(notices) + "\n")
EOF

# DLLs: what the executable and every plugin import (as the MinGW objdump reads them), followed
# through the imports of each DLL, from Qt for Windows and the MinGW runtime. Everything else must
# be a DLL of Windows itself: one MinGW-w64 has an import library for (libkernel32.a for
# KERNEL32.dll), or an API set (api-ms-win-*).
gcc_dir=$(dirname "$("$mingw-g++-posix" -print-libgcc-file-name)")
search=("$prefix/bin" "$gcc_dir" "/usr/$mingw/lib" "/usr/$mingw/bin")
mingw_libs=/usr/$mingw/lib
imports_of() { "$mingw-objdump" -p "$1" | sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p'; }
find_dll() {
  local dir hit
  for dir in "${search[@]}"; do
    hit=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null || true)
    [ -n "$hit" ] && { echo "$hit"; return 0; }
  done
  return 1
}
declare -A seen=()
queue=()
while IFS= read -r f; do queue+=("$f"); done < <(find "$deploy" -iname '*.exe' -o -iname '*.dll')
system_dlls=()
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if path=$(find_dll "$dll"); then
      cp "$path" "$deploy/"
      queue+=("$deploy/$(basename "$path")")
    elif [ -n "$(find "$mingw_libs" -maxdepth 1 -iname "lib${key%.dll}.a" -print -quit 2>/dev/null)" ] ||
      [[ $key == api-ms-win-* ]]; then
      system_dlls+=("$dll")
    else
      die "$file imports $dll, found neither in Qt, MinGW nor Windows"
    fi
  done < <(imports_of "$file")
done
log "Windows DLLs imported: ${system_dlls[*]}"

# Release files without their symbol tables.
find "$deploy" \( -iname '*.exe' -o -iname '*.dll' \) -exec "$mingw-strip" --strip-unneeded {} +

# The executable as Windows sees it: a GUI-subsystem program, the icon group IDI_ICON1 with its six
# 32-bit images, and the version resource from project().
headers=$("$mingw-objdump" -p "$deploy/Tavrel.exe")
grep -Eq '^Subsystem[[:space:]]+00000002' <<< "$headers" ||
  die "Tavrel.exe is not a GUI-subsystem program"
resources=$(wrestool -l "$deploy/Tavrel.exe")
grep -q -- "--type=14 --name='IDI_ICON1'" <<< "$resources" ||
  die "Tavrel.exe has no icon group IDI_ICON1: $resources"
wrestool -x --type=14 --name=IDI_ICON1 "$deploy/Tavrel.exe" > "$build/IDI_ICON1.ico"
icons=$(icotool -l "$build/IDI_ICON1.ico" |
  sed -nE 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2@\3/p' | tr '\n' ' ')
[ "$icons" = "256x256@32 128x128@32 64x64@32 48x48@32 32x32@32 16x16@32 " ] ||
  die "IDI_ICON1 holds $icons"
wrestool -x --raw --type=16 "$deploy/Tavrel.exe" > "$build/version.res"
python3 - "$build/version.res" "$version" <<'EOF' || die "wrong version resource"
import re, struct, sys

data, version = open(sys.argv[1], "rb").read(), sys.argv[2]
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit("no VS_FIXEDFILEINFO")
fms, fls, pms, pls = struct.unpack_from("<4I", data, at + 8)
fixed = lambda ms, ls: "%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16)
want = ".".join(version.split(".")[:3])
if fixed(fms, fls) != want or fixed(pms, pls) != want:
    sys.exit("fixed version %s/%s, expected %s" % (fixed(fms, fls), fixed(pms, pls), want))
words = [w for w in data.decode("utf-16-le", "replace").split("\0") if w.strip()]
values = {}
# Each String is its length, value length and type (three 16-bit words), the key, then the value.
for i, w in enumerate(words[:-1]):
    for key in ("CompanyName", "ProductName", "FileDescription", "FileVersion", "ProductVersion"):
        if w == key or (w.endswith(key) and len(w) == len(key) + 3):
            values[key] = words[i + 1]
expected = {"CompanyName": "Tavrel", "ProductName": "Tavrel", "FileVersion": version,
            "ProductVersion": version}
for key, value in expected.items():
    if values.get(key) != value:
        sys.exit("%s is %r, expected %r" % (key, values.get(key), value))
if not values.get("FileDescription"):
    sys.exit("no FileDescription")
print("version resource: " + ", ".join("%s=%s" % kv for kv in sorted(values.items())))
EOF
# The application manifest (icons/Tavrel.manifest.in) as resource 1 of type RT_MANIFEST.
manifest=$(wrestool -x --raw --type=24 --name=1 "$deploy/Tavrel.exe" | tr -d '\r')
for want in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
  '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
  grep -qF "$want" <<< "$manifest" || die "the manifest of Tavrel.exe lacks $want"
done
log "Tavrel.exe: GUI subsystem, IDI_ICON1 $icons, version $version, manifest (per-monitor DPI v2, long paths)"

zip=$build/$name.zip
rm -f "$zip"
(cd "$build/deploy" && zip -q -r -9 -X "$zip" "$name")
log "wrote $zip ($(du -h "$zip" | cut -f1), $(find "$deploy" -type f | wc -l) files, $(du -sh "$deploy" | cut -f1) unpacked)"
