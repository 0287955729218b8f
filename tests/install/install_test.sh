#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout: the game, the
# Launcher and the uninstall library in the installation folder, the link in bin,
# the desktop entry, the icon and the key-card file type. Then opens a key-card
# file through the desktop entry's command, from another working folder, on the
# headless backend: the game must start in its installation (the demo data there).
# usage: install_test.sh CMAKE BUILD-DIR DEMO-DATA
set -u
cmake=$1 build=$2 demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "$*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install failed"; }
folder=$prefix/lib/zib
[ -d "$folder" ] || folder=$(dirname "$(find "$prefix/lib" -name zib -type f | head -n 1)")
for file in zib Launcher; do
    [ -x "$folder/$file" ] || fail "no program $folder/$file"
done
[ -f "$folder/zib_remove.so" ] || fail "no $folder/zib_remove.so"
exports=$(nm -D --defined-only "$folder/zib_remove.so" | awk '{ print $3 }' | grep '^Uninst' | sort | tr '\n' ' ')
[ "$exports" = "UninstInitialize UninstUnInitialize " ] || fail "zib_remove.so exports: $exports"
[ -d "$folder/keycards" ] || fail "no keycards folder"
[ "$(realpath "$prefix/bin/zib")" = "$(realpath "$folder/zib")" ] || fail "bin/zib does not lead to the game"
[ -f "$prefix/share/icons/hicolor/scalable/apps/zib.svg" ] || fail "no icon"
grep -q 'glob pattern="\*.zib"' "$prefix/share/mime/packages/zib-keycard.xml" || fail "no key-card file type"
if command -v update-mime-database >/dev/null; then
    grep -q '^application/x-zib-keycard:\*\.zib$' "$prefix/share/mime/globs" || fail "the file type database does not know .zib"
fi

entry=$prefix/share/applications/zib.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'MimeType=application/x-zib-keycard;' "$entry" || fail "the entry does not open key-card files"
grep -qx "Path=$folder" "$entry" || fail "the entry's working folder is not the installation: $(grep ^Path= "$entry")"
grep -qx 'Icon=zib' "$entry" || fail "the entry has no icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi

# A key-card file opened from the file manager: the entry's command with %f the file.
"$demo" "$folder" "$work/disc/setup/game" >/dev/null || fail "no demo data"
mkdir -p "$work/home/Desktop"
card=$work/home/Desktop/LunchRoom.zib
printf 'card' >"$card"
command=$(sed -n 's/^Exec=//p' "$entry")
eval "set -- $command"
arguments=()
for argument in "$@"; do
    [ "$argument" = %f ] && argument=$card
    arguments+=("$argument")
done
output=$(cd "$work/home" && ZIB_PLATFORM=headless ZIB_RUN_MS=1500 ZIB_DRIVES="Dureduvu Ro=$work/disc" \
    timeout 60 "${arguments[@]}" 2>&1)
status=$?
[ "$status" -eq 0 ] || { echo "$output"; fail "the key-card file did not start the game (status $status)"; }
[[ "$output" != *"[message box]"* ]] || { echo "$output"; fail "a message box came up"; }
[[ "$output" == *"IntroScene"* ]] || { echo "$output"; fail "the game did not start at its start scene"; }
echo ok
