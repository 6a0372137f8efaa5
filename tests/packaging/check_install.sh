#!/usr/bin/env bash
# What `cmake --install` puts in a prefix: the executable under bin/, the menu entry, the AppStream
# metainfo and the hicolor icons under share/, each checked the way the desktop reads it.
# Usage: check_install.sh BUILD_DIR VERSION APP_ID "ICON_SIZES"   (needs DISPLAY for --version)
set -euo pipefail

build=$(readlink -f "$1")
version=$2
app_id=$3
read -r -a sizes <<< "$4"
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/tavrel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

# Exactly these files, nothing of the tests or the build.
desktop=share/applications/$app_id.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
expected=(bin/Tavrel "$desktop" "$metainfo" share/man/man1/Tavrel.1.gz share/doc/tavrel/copyright
          share/doc/tavrel/changelog.gz)
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x${n}/apps/$app_id.png"); done
got=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$got" = "$want" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$got") || true)"
[ -x "$prefix/bin/Tavrel" ] || fail "bin/Tavrel is not executable"
pass "cmake --install puts bin/Tavrel, the menu entry, the metainfo and ${#sizes[@]} icon sizes"

# --version: the application name and the version of project().
out=$("$prefix/bin/Tavrel" --version 2>&1) || fail "--version exited with $?: $out"
[ "$out" = "Tavrel $version" ] || fail "--version printed '$out', expected 'Tavrel $version'"
help=$("$prefix/bin/Tavrel" --help 2>&1) || fail "--help exited with $?"
grep -q -- "-v, --version" <<< "$help" || fail "--help does not list -v, --version: $help"
pass "--version prints \"$out\" and --help lists it"

# The menu entry: valid, and naming what is installed.
desktop-file-validate "$prefix/$desktop" || fail "desktop-file-validate rejects $desktop"
entry() { sed -n "s/^$1=//p" "$prefix/$desktop"; }
for check in "Type Application" "Name Tavrel" "Exec Tavrel" "Icon $app_id" "Terminal false" \
             "StartupWMClass Tavrel"; do
  read -r key value <<< "$check"
  [ "$(entry "$key")" = "$value" ] || fail "$desktop: $key is '$(entry "$key")', expected '$value'"
done
[ -n "$(entry Comment)" ] || fail "$desktop has no Comment"
grep -q '^Categories=.*Utility;' "$prefix/$desktop" || fail "$desktop is not in the Utility category"
[ -x "$prefix/bin/$(entry Exec)" ] || fail "Exec=$(entry Exec) is not an installed program"
pass "desktop-file-validate accepts $desktop: Exec=$(entry Exec) without arguments, Icon=$(entry Icon), Categories=$(entry Categories)"

# The AppStream metainfo. Only the validator's info that the .invalid top-level domain is not one
# it knows is tolerated; the strict run fails on every other issue that is not pedantic.
appstreamcli validate --no-net "$prefix/$metainfo" > "$work/as.log" 2>&1 ||
  fail "appstreamcli validate --no-net rejects $metainfo: $(cat "$work/as.log")"
appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$prefix/$metainfo" \
  > "$work/as-strict.log" 2>&1 || fail "strict validation of $metainfo: $(cat "$work/as-strict.log")"
appstreamcli validate-tree --no-net "$prefix" > "$work/as-tree.log" 2>&1 ||
  fail "appstreamcli validate-tree rejects the install tree: $(cat "$work/as-tree.log")"
xml() { xmllint --xpath "string($1)" "$prefix/$metainfo"; }
[ "$(xml /component/id)" = "$app_id" ] || fail "metainfo id is '$(xml /component/id)'"
[ "$(xml "/component/launchable[@type='desktop-id']")" = "$app_id.desktop" ] ||
  fail "metainfo launchable is '$(xml "/component/launchable")'"
image=$(xml "/component/screenshots/screenshot[@type='default']/image")
[[ $image == https://*/main-window.png ]] || fail "the default screenshot is '$image'"
# The screenshot it names is docs/main-window.png; its recorded size is that image's.
shot_size=$(xml "/component/screenshots/screenshot/image/@width")x$(xml "/component/screenshots/screenshot/image/@height")
[ "$shot_size" = "$(identify -format %wx%h "$root/docs/main-window.png")" ] ||
  fail "the screenshot's size $shot_size is not that of docs/main-window.png"
pass "appstreamcli validate --no-net accepts $metainfo (screenshot $image, $shot_size)"

# Licence, developer and the release of this version; with --pedantic the validator has nothing
# to say but that the id has upper case letters and a top-level domain it does not know (the id is
# the application id the windows carry).
appstreamcli validate --no-net --pedantic "$prefix/$metainfo" > "$work/as-pedantic.log" 2>&1 ||
  fail "appstreamcli validate --pedantic rejects $metainfo: $(cat "$work/as-pedantic.log")"
other=$(grep -E '^[EWIP]: ' "$work/as-pedantic.log" | grep -v -E ': (cid-maybe-not-rdns|cid-contains-uppercase-letter) ' || true)
[ -z "$other" ] || fail "appstreamcli validate --pedantic reports: $other"
[ "$(xml /component/project_license)" = GPL-3.0-or-later ] ||
  fail "metainfo project_license is '$(xml /component/project_license)'"
# <developer><name> from AppStream 1.0, <developer_name> before.
[ -n "$(xml /component/developer/name)$(xml /component/developer_name)" ] || fail "metainfo names no developer"
[ "$(xml "count(/component/releases/release)")" = 1 ] && [ "$(xml /component/releases/release/@version)" = "$version" ] ||
  fail "metainfo releases are not the one release $version: $(xmllint --xpath /component/releases "$prefix/$metainfo")"
date -d "$(xml /component/releases/release/@date)" > /dev/null 2>&1 ||
  fail "the release date '$(xml /component/releases/release/@date)' is not a date"
# The licence it names is the one the repository carries.
head -n 2 "$root/LICENSE" | grep -q "GNU GENERAL PUBLIC LICENSE" && grep -q "Version 3, 29 June 2007" "$root/LICENSE" ||
  fail "LICENSE is not the GNU General Public License version 3"
pass "metainfo: licence $(xml /component/project_license), developer \"$(xml /component/developer_name)\", release $version of $(xml /component/releases/release/@date), pedantic validation clean"

# The icons: PNG with alpha at their nominal sizes, and scaled from the current artwork (a fresh
# run of scripts/make-icon-sizes.sh gives the same images).
bash "$root/scripts/make-icon-sizes.sh" "$work/fresh" > /dev/null
for n in "${sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${n}x${n}/apps/$app_id.png
  # The channels' names only: ImageMagick 7 follows them with their count ("srgba 4.0").
  format=$(identify -format '%m %wx%h %[channels]' "$icon" | awk '{ print $1, $2, $3 }')
  [ "$format" = "PNG ${n}x${n} srgba" ] || fail "$icon is '$format', expected 'PNG ${n}x${n} srgba'"
  diff=$(compare -metric RMSE "$icon" "$work/fresh/${n}x${n}/apps/$app_id.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
  awk -v d="$diff" 'BEGIN { exit !(d + 0 < 0.01) }' ||
    fail "icons/hicolor/${n}x${n} is not the artwork scaled (RMSE $diff): run scripts/make-icon-sizes.sh"
done
pass "icons ${sizes[*]} are RGBA PNGs of their size, scaled from icons/Tavrel.png"
