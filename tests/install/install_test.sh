#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR, as `make install DESTDIR=...` does after building,
# and checks what lands where: exactly the program, its manual page (which must render without
# warnings), the desktop entry with the MIME type of picture files, and the icon at each size,
# exported from the kept icon picture.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
    { cat "$work/log"; echo "FAIL: the install failed"; exit 1; }

sizes=(16 32 48 64 128 256)
expected=(usr/bin/cellpaint usr/share/man/man1/cellpaint.1 usr/share/applications/cellpaint.desktop
    usr/share/mime/packages/cellpaint.xml)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/cellpaint.png")
done
installed=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$installed" = "$wanted" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$installed"))"

program=$root/usr/bin/cellpaint
[ -x "$program" ] || fail "the program is not executable"
version=$("$program" --version) || fail "--version failed"
[[ "$version" == "cellpaint "* ]] || fail "--version says '$version'"

# The manual page renders, with no warning from the formatter, and says what the options are.
page=$root/usr/share/man/man1/cellpaint.1
if command -v man >/dev/null; then
    MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err" ||
        fail "man -l failed: $(cat "$work/page.err")"
    [ -s "$work/page.err" ] && fail "man -l warned: $(cat "$work/page.err")"
    for text in NAME SYNOPSIS OPTIONS CONTROLS "FILE FORMAT" "EXIT STATUS" --export-png \
        --import-png --scale --fullscreen --recover --force "cellpaint ${version#cellpaint }"; do
        grep -qF -- "$text" "$work/page.txt" || fail "the manual page lacks '$text'"
    done
else
    fail "man is not installed"
fi
grep -q '@' "$page" && fail "the manual page keeps a placeholder: $(grep '@' "$page")"

# The desktop entry starts the program on a file and names the picture files' MIME type.
entry=$root/usr/share/applications/cellpaint.desktop
for line in '[Desktop Entry]' 'Type=Application' 'Exec=cellpaint %f' 'Icon=cellpaint' \
    'MimeType=application/x-cellpaint-picture;'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi
mime=$root/usr/share/mime/packages/cellpaint.xml
grep -q 'type="application/x-cellpaint-picture"' "$mime" || fail "no MIME type for pictures"
grep -q 'pattern="\*\.qpx"' "$mime" || fail "the MIME type does not match *.qpx"
if command -v xmllint >/dev/null; then
    xmllint --noout "$mime" || fail "the MIME package is not well-formed"
fi

# Each icon is a PNG of its size; the smallest, one pixel a cell, is the kept picture itself.
for size in "${sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/cellpaint.png
    sides=$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')
    [ "$sides" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "the $size icon is $sides"
done
"$program" --import-png "$root/usr/share/icons/hicolor/16x16/apps/cellpaint.png" "$work/icon.qpx" &&
    cmp -s "$work/icon.qpx" "$source/data/cellpaint-icon.qpx" ||
    fail "the 16 x 16 icon is not the kept icon picture"

[ $failures -eq 0 ] || exit 1
echo "install layout checked"
