#!/usr/bin/env bash
# Runs "zib Main" headless in a generated installation and clicks EXIT: the
# program must end by itself, with status 0 and no message box. The run takes
# a second of virtual time; one still going after 60 s of real time has missed EXIT.
# usage: developer_scene_test.sh ZIB ASSETS
set -u
zib=$1 assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$assets" "$work" || exit 1
# A move, a click elsewhere (it moves "hello world"), then one on EXIT at (278, 200).
printf '%s\n' "300 move 100 100" "600 click left 320 240" "900 click left 598 440" > "$work/script"
output=$(cd "$work" && env ZIB_PLATFORM=headless ZIB_SCRIPT="$work/script" timeout 60 "$zib" Main 2>&1)
status=$?
if [ "$status" -eq 124 ]; then
    echo "the program did not end at the click on EXIT"; exit 1
fi
if [ "$status" -ne 0 ] || [[ "$output" == *"[message box]"* ]]; then
    echo "exit status $status:"; echo "$output"; exit 1
fi
if [[ "$output" != *"cursor is loading..."* ]]; then
    echo "the cursor archive was not loaded:"; echo "$output"; exit 1
fi
