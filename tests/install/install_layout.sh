#!/usr/bin/env bash
# cmake --install puts exactly the program, its menu entry and its icon in
# their places; the entry is valid and names that program and that icon.
# Usage: install_layout.sh path/to/build-folder
set -euo pipefail
build=$1
command -v desktop-file-validate >/dev/null || { echo "install: desktop-file-validate is missing (run scripts/deps)"; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage" >/dev/null
expected="bin/kernova
share/applications/kernova.desktop
share/icons/hicolor/scalable/apps/kernova.svg"
installed=$(cd "$stage" && find . -type f -printf '%P\n' | sort)
if [ "$installed" != "$expected" ]; then
    printf 'install: expected\n%s\ninstalled\n%s\n' "$expected" "$installed"
    exit 1
fi
[ -x "$stage/bin/kernova" ] || { echo "install: bin/kernova is not executable"; exit 1; }

entry="$stage/share/applications/kernova.desktop"
desktop-file-validate "$entry"  # fails on errors; hints are printed only
for line in Type=Application Name=Kernova "Exec=kernova %f" Icon=kernova "Categories=Education;Science;" \
    "MimeType=text/csv;text/tab-separated-values;text/plain;"; do
    grep -qxF "$line" "$entry" || { echo "install: the entry lacks $line"; exit 1; }
done
[ "$(grep -c '^Comment=.' "$entry")" -eq 1 ] || { echo "install: the entry needs one Comment line"; exit 1; }
python3 -c 'import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
sys.exit(root.tag != "{http://www.w3.org/2000/svg}svg")' "$stage/share/icons/hicolor/scalable/apps/kernova.svg" ||
    { echo "install: the icon is not an SVG document"; exit 1; }
echo "install: program, entry and icon in place: ok"
