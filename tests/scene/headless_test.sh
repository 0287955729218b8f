#!/usr/bin/env bash
# Runs the test scene headless with garden.script and checks what it showed,
# wrote and played. Usage: headless_test.sh PROGRAM ASSETS CHECK SOURCE-DIR OUT-DIR
# The run is left in OUT-DIR (frames, out.wav, trace.txt) for a look.
set -euo pipefail
program=$1 assets=$2 check=$3 source=$4 out=$5
golden=$source/golden
rm -rf "$out"
mkdir -p "$out/install" "$out/disc"
"$assets" "$out/install" "$out/disc"

cd "$out/install"
status=0
ZIB_PLATFORM=headless ZIB_SCRIPT="$source/garden.script" ZIB_RUN_MS=8000 ZIB_AUDIO_OUT="$out/out.wav" \
    ZIB_DRIVES="ZIBTEST=$out/disc" "$program" 2>"$out/trace.txt" || status=$?
if [ "$status" -ne 0 ]; then
    echo "the test scene ended with status $status:"
    cat "$out/trace.txt"
    exit 1
fi
mv garden-1.png garden-2.png garden-hop.png pond.png "$out/"

frames=(garden-1 garden-2 garden-hop pond)
if [ "${ZIB_UPDATE_GOLDENS:-}" = 1 ]; then
    for frame in "${frames[@]}"; do
        cp "$out/$frame.png" "$golden/$frame.png"
    done
    cp "$out/trace.txt" "$golden/trace.txt"
    echo "goldens rewritten in $golden"
    exit 0
fi

failed=0
if ! diff -u "$golden/trace.txt" "$out/trace.txt"; then
    echo "the trace differs from golden/trace.txt"
    failed=1
fi
for frame in "${frames[@]}"; do
    "$check" png "$out/$frame.png" "$golden/$frame.png" || failed=1
done
# The bee moves between the two frames, and the ball between the first and the hop.
if cmp -s "$out/garden-1.png" "$out/garden-2.png"; then
    echo "the bee did not move"
    failed=1
fi
"$check" wav "$out/out.wav" "$out/trace.txt" "$out/install" "$out/disc" || failed=1
exit $failed
