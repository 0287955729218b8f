#!/usr/bin/env bash
# Runs the zib program on the headless platform and checks its status and output.
# usage: zib_program_test.sh ZIB STATUS 'script text' 'expected output' [ENV=VALUE ...] -- [ARGS...]
set -u
zib=$1 status=$2 script=$3 expected=$4
shift 4
envs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
[ $# -gt 0 ] && shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disc/setup/game"
printf '%b' "$script" > "$work/script"
output=$(cd "$work" && env ZIB_PLATFORM=headless ZIB_SCRIPT="$work/script" "${envs[@]/@DISC@/$work/disc}" "$zib" "$@" 2>&1)
actual=$?
if [ "$actual" -ne "$status" ]; then
    echo "exit status $actual, expected $status"; echo "$output"; exit 1
fi
expected=$(printf '%b' "$expected")
if [[ "$output" != *"$expected"* ]]; then
    echo "expected output missing:"; echo "$expected"; echo "--- got:"; echo "$output"; exit 1
fi
