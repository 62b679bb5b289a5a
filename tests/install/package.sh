#!/usr/bin/env bash
# The Debian package: made by scripts/package from the test build's program;
# its files and control fields; lintian, desktop-file-validate and appstreamcli;
# then a first start and one saved entry from the package unpacked into a
# read-only folder, which must keep the diary in the person's own folders and
# write nothing beside the program. Nothing is skipped: a missing tool fails.
#   package.sh SOURCE_DIR PROGRAM_BUILD_DIR FIRST_START_DRIVER
set -euo pipefail
src="$1"
build="$2"
driver="$3"

fail() {
    echo "package: $*" >&2
    exit 1
}
for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli rsvg-convert iconv strip; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

work="$(mktemp -d)"
cleanup() {
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

version="$(sed -n 's/^project(Harvelle VERSION \([0-9][0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
deb="$("$src/scripts/package" --program "$build" "$work/out" | tail -n 1)"
[ "$deb" = "$work/out/harvelle_${version}_amd64.deb" ] || fail "made $deb, not harvelle_${version}_amd64.deb"

# --- The files: exactly these, and no data folder among them.
expected="$work/expected"
{
    printf '%s\n' /usr/bin/harvelle /usr/lib/harvelle/harvelle /usr/lib/harvelle/fonts.conf \
        /usr/lib/harvelle/system-install /usr/lib/harvelle/harvelle-picture-reader \
        /usr/share/applications/jp.tillora.harvelle.desktop \
        /usr/share/metainfo/jp.tillora.harvelle.metainfo.xml \
        /usr/share/icons/hicolor/scalable/apps/harvelle.svg \
        /usr/share/icons/hicolor/48x48/apps/harvelle.png \
        /usr/share/icons/hicolor/128x128/apps/harvelle.png \
        /usr/share/icons/hicolor/256x256/apps/harvelle.png \
        /usr/share/man/man1/harvelle.1.gz /usr/share/man/ja/man1/harvelle.1.gz \
        /usr/share/doc/harvelle/copyright /usr/share/doc/harvelle/changelog.gz
    (cd "$src/site" && find . -type f | sed 's#^\.#/usr/lib/harvelle/site#')
} | sort >"$expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t >"$work/entries"
grep -v '/$' "$work/entries" | sed 's#^\./#/#' | sort >"$work/files"
diff -u "$expected" "$work/files" || fail "the package's files differ from the list above"
if grep -q '/data/$' "$work/entries"; then
    fail "the package holds a data folder"
fi
# Nothing runs at install, upgrade or removal: the diary in the home folders is never touched.
controls="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sed 's#^\./##' | tr '\n' ' ')"
[ "$controls" = "control md5sums " ] || fail "maintainer scripts or other control files: $controls"
# The launcher starts the installed program, as root without the browser's sandbox.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/harvelle >"$work/launcher"
grep -q '^exec /usr/lib/harvelle/harvelle "\$@"$' "$work/launcher" ||
    fail "the launcher does not start /usr/lib/harvelle/harvelle"
grep -q 'QTWEBENGINE_DISABLE_SANDBOX=1' "$work/launcher" || fail "the launcher keeps the sandbox on for root"

# --- The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = harvelle ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), CMakeLists.txt says $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Installed-Size)" -gt 1000 ] || fail "Installed-Size: $(field Installed-Size)"
depends="$(field Depends)"
# From the linked libraries, and the fonts and translations the program asks for by name.
for dep in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6 libxml2 libturbojpeg0 libexif12 \
    libheif1 libpng16-16 libwebp7 libzip4 fonts-ipafont-gothic fonts-dejavu-core qt6-translations-l10n; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$dep\( \|$\)" || fail "Depends lacks $dep: $depends"
done
echo "Depends: $depends"

# --- The icons: each PNG at its size.
dpkg-deb -x "$deb" "$work/root"
for size in 48 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x$size/apps/harvelle.png"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w $h" = "$size $size" ] || fail "the $size px icon is $w x $h"
done

# --- The validators.
echo "lintian:"
lintian --fail-on error "$deb" || fail "lintian reports errors"
desktop-file-validate "$work/root/usr/share/applications/jp.tillora.harvelle.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/jp.tillora.harvelle.metainfo.xml" ||
    fail "appstreamcli validate"

# --- A first start from a read-only program folder.
chmod -R a-w "$work/root"
snapshot() { (cd "$work/root" && find . -printf '%p %y %s %T@ %m\n' | sort); }
before="$(snapshot)"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
as_root=()
if [ "$(id -u)" -eq 0 ]; then
    as_root=(QTWEBENGINE_DISABLE_SANDBOX=1)  # the embedded browser's sandbox cannot run as root
fi
status=0
env -u HARVELLE_HOME -u HARVELLE_SITE_URL -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$work/home" XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
    "${as_root[@]}" LD_PRELOAD="$driver" \
    timeout 180 "$work/root/usr/lib/harvelle/harvelle" >"$work/run.log" 2>&1 || status=$?
grep -q "first-start driver: entry written" "$work/run.log" && [ "$status" -eq 0 ] || {
    cat "$work/run.log" >&2
    fail "the first start and its entry did not complete (exit $status)"
}

data="$work/xdg-data/harvelle"
[ -f "$data/data/nikki.xml" ] || fail "no diary in $data/data"
iconv -f UTF-8 -t CP932 <<<"パッケージの試験：大根の種をまいた。" | head -c -1 >"$work/entry"
LC_ALL=C grep -q -a -F -f "$work/entry" "$data/data/nikki.xml" || fail "the entry is not in $data/data/nikki.xml"
[ -e "$data/harvelle.lock" ] || fail "no lock file in $data"
ls "$data/backup/"harvelle-*.zip >/dev/null 2>&1 || fail "no backup in $data/backup"
[ -f "$work/xdg-config/harvelle/harvelle.ini" ] || fail "no settings file in $work/xdg-config/harvelle"
[ "$(snapshot)" = "$before" ] || {
    diff <(echo "$before") <(snapshot) >&2 || true
    fail "something was written beside the program"
}
if [ -e "$work/home/Harvelle" ]; then
    fail "a folder was made in the home folder's Harvelle"
fi
echo "package: ok ($(basename "$deb"), $(du -k "$deb" | cut -f1) kB)"
