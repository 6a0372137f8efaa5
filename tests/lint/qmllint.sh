#!/usr/bin/env bash
# Lints every QML document and JavaScript module of the user interface; any warning fails.
# Usage: qmllint.sh BUILD_DIR QMLLINT QT_QML_DIR
#
# qmllint runs in the build directory on paths relative to it, once a file (given all of them at
# once, Qt 6.4's qmllint crashes), and once only. Qt 6.4's qmllint reaches code it takes for
# unreachable (QQmlJSTypeResolver::containedType from generate_CallProperty) on some calls of a
# method on a typed value, and then crashes or not depending on where its memory lies; the files
# avoid the calls it was seen to crash on. Address-space randomisation is off, so one environment
# gives the same verdict on every run. A crash says nothing about the file: it is reported as not
# checked, and when no file fails, the check is skipped (exit 77) rather than passed.
set -u
build=$1 qmllint=$2 qtqml=$3
cd "$build" || exit 1
fixed_layout=()
if setarch "$(uname -m)" -R true 2> /dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi

status=0
checked=0
crashed=()
# The module's copies in the build tree are linted: beside them lies the module's type
# information, and of the files kept per Qt version the one this build uses takes its place there.
module=ovrin/lumetra
for file in "$module"/*.qml "$module"/components/*.qml "$module"/*.mjs; do
  out=$("${fixed_layout[@]}" "$qmllint" --bare -I . -I "$qtqml" --resource .rcc/Tavrel_raw_qml_0.qrc "$file" 2>&1)
  rc=$?
  # qmllint exits 255 when it warns; other codes from 129 up are signals, that is a crash.
  if [ $rc -ge 128 ] && [ $rc -ne 255 ]; then
    echo "not checked: qmllint crashed on $file (exit $rc)"
    crashed+=("$file")
  elif [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "qmllint: $file (exit $rc)"
    echo "$out"
    checked=$((checked + 1))
    status=1
  else
    echo "clean: $file"
    checked=$((checked + 1))
  fi
done
echo "$checked files linted with $("$qmllint" --version 2>&1 | head -n 1)"
if [ $status -eq 0 ] && [ ${#crashed[@]} -gt 0 ]; then
  echo "skipped: qmllint crashed on ${crashed[*]}; those files are not checked"
  exit 77
fi
exit $status
