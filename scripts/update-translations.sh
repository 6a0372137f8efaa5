#!/usr/bin/env bash
# Brings the catalogues in i18n/ up to date with the texts of the sources (Qt's lupdate): new texts
# are added unfinished, texts no longer used are marked obsolete. Usage:
#   scripts/update-translations.sh [LUPDATE]     (default: Qt 6's lupdate in /usr/lib/qt6/bin)
# The build runs it as the target update_translations. lupdate reads no JavaScript modules
# (.mjs): their texts are read from a copy without the module syntax.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${1:-/usr/lib/qt6/bin/lupdate}
modules=$(mktemp -d)
trap 'rm -rf "$modules"' EXIT
for module in qml/*.mjs; do
  sed -e 's/^export //' -e '/^import /d' "$module" > "$modules/$(basename "$module" .mjs).js"
done
"$lupdate" -silent -locations none -extensions cpp,h,qml,js src qml "$modules" -ts i18n/tavrel_*.ts
