#!/usr/bin/env bash
# Lints every QML document of the module; any warning fails.
# qmllint is run once a file: given all of them at once, Qt 6.4's qmllint crashes.
set -u
src=$1 build=$2 qmllint=$3 qtqml=$4
status=0
for file in "$src"/qml/*.qml "$src"/qml/components/*.qml; do
  # Qt 6.4's qmllint also crashes now and then on a busy machine (about one run in two with 40 at
  # once); a crash says nothing about the file, so it is run again.
  for _ in 1 2 3 4 5; do
    out=$("$qmllint" --bare -I "$build" -I "$qtqml" --resource "$build/.rcc/Tavrel_raw_qml_0.qrc" "$file" 2>&1)
    rc=$?
    [ $rc -lt 128 ] && break
  done
  if [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "qmllint: $file (exit $rc)"
    echo "$out"
    status=1
  else
    echo "clean: $(basename "$file")"
  fi
done
exit $status
