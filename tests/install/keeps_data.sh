#!/usr/bin/env bash
# Installing over an installed program replaces the program's files and leaves
# the user's data folder, settings file and backups byte for byte as they were.
#   keeps_data.sh INSTALL_SCRIPT BUILD_DIR
set -euo pipefail
install_script="$1"
build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
home="$work/Harvelle"

"$install_script" "$build" "$home"
printf 'diary bytes \x82\xa0\r\n' > "$home/data/nikki.xml"
mkdir -p "$home/data/NikkiPhoto/202612"
printf 'photo' > "$home/data/NikkiPhoto/202612/0.jpg"
printf '[APP]\r\nFIRST_STARTING=0\r\n' > "$home/harvelle.ini"
mkdir -p "$home/backup"
printf 'PK archive' > "$home/backup/harvelle-20261201-080000.zip"
before="$(cd "$home" && find data harvelle.ini backup -type f -exec sha256sum {} + | sort)"

echo "old program" > "$home/harvelle"
"$install_script" "$build" "$home"

after="$(cd "$home" && find data harvelle.ini backup -type f -exec sha256sum {} + | sort)"
if [ "$before" != "$after" ]; then
    echo "the data changed on update"; exit 1
fi
if cmp -s "$home/harvelle" <(echo "old program"); then
    echo "the program was not replaced"; exit 1
fi
test -f "$HOME/.local/share/applications/harvelle.desktop" || { echo "no desktop entry"; exit 1; }
grep -q "^Icon=$home/harvelle.svg" "$HOME/.local/share/applications/harvelle.desktop" || { echo "no icon"; exit 1; }
echo "install keeps data: ok"
