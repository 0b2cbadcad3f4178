#!/usr/bin/env bash
# cmake --install puts exactly the program, its menu entry, its icon, its
# AppStream metadata and its manual page in their places; the entry is valid
# and names that program and that icon, the metadata is valid and names that
# entry and the program's version, the manual page formats without a warning.
# Usage: install_layout.sh path/to/build-folder
set -euo pipefail
build=$1
for tool in desktop-file-validate appstreamcli groff; do
    command -v "$tool" >/dev/null || { echo "install: $tool is missing (run scripts/deps)"; exit 1; }
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage" >/dev/null
expected="bin/kernova
share/applications/kernova.desktop
share/doc/kernova/help.html
share/icons/hicolor/scalable/apps/kernova.svg
share/man/man1/kernova.1
share/metainfo/example.kernova.Kernova.metainfo.xml"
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
metainfo="$stage/share/metainfo/example.kernova.Kernova.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; exit 1; }
version=$("$stage/bin/kernova" --version | sed 's/^kernova //')
for line in '<launchable type="desktop-id">kernova.desktop</launchable>' "<release version=\"$version\""; do
    grep -qF "$line" "$metainfo" || { echo "install: the metadata lacks $line"; exit 1; }
done

warnings=$(groff -man -ww -z "$stage/share/man/man1/kernova.1" 2>&1)
[ -z "$warnings" ] || { echo "install: the manual page: $warnings"; exit 1; }
for option in --live --column --weights --counts --support --render --data --page --item --spread --distance \
    --count --exact --sense --derived --bandwidth --log; do
    grep -qF -- "${option//-/\\-}" "$stage/share/man/man1/kernova.1" ||
        { echo "install: the manual page does not describe $option"; exit 1; }
done
echo "install: program, entry, icon, metadata and manual page in place: ok"
