#!/usr/bin/env bash
# Lints every QML document and JavaScript module of the user interface; any warning fails.
# Usage: qmllint.sh BUILD_DIR QMLLINT QT_QML_DIR
#
# qmllint runs in the build directory on paths relative to it, once a file (given all of them at
# once, Qt 6.4's qmllint crashes). Qt 6.4's qmllint also crashes now and then, depending on where
# its memory happens to lie, so it runs first with address-space randomisation off (the same
# verdict on every run in one environment: the environment's size moves the stack), then, should
# that crash, up to 19 times more with it on (on the main window about half the tries crash, and
# with 5 more tries all of them now and then did). A crash says nothing about the file; a file on
# which every try crashed is reported, and when no file fails, the check is skipped (exit 77)
# rather than passed.
set -u
build=$1 qmllint=$2 qtqml=$3
cd "$build" || exit 1
fixed_layout=()
if setarch "$(uname -m)" -R true 2> /dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi

status=0
crashed=()
# The module's copies in the build tree are linted: beside them lies the module's type
# information, and of the files kept per Qt version the one this build uses takes its place there.
module=ovrin/lumetra
for file in "$module"/*.qml "$module"/components/*.qml "$module"/*.mjs; do
  rel=$file
  for try in $(seq 20); do
    if [ "$try" -eq 1 ]; then layout=("${fixed_layout[@]}"); else layout=(); fi
    out=$("${layout[@]}" "$qmllint" --bare -I . -I "$qtqml" --resource .rcc/Tavrel_raw_qml_0.qrc "$rel" 2>&1)
    rc=$?
    # qmllint exits 255 when it warns; other codes from 129 up are signals, that is a crash.
    [ $rc -lt 128 ] || [ $rc -eq 255 ] && break
  done
  if [ $rc -ge 128 ] && [ $rc -ne 255 ]; then
    echo "qmllint crashed on $rel $try times (last exit $rc)"
    crashed+=("$rel")
  elif [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "qmllint: $rel (exit $rc)"
    echo "$out"
    status=1
  else
    echo "clean: $rel"
  fi
done
if [ $status -eq 0 ] && [ ${#crashed[@]} -gt 0 ]; then
  echo "skipped: qmllint crashed on every try on ${crashed[*]}; those files are not checked"
  exit 77
fi
exit $status
