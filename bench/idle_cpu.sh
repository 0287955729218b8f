#!/usr/bin/env bash
# The cost of a running game that shows a still scene: starts the game on the
# real backend in a virtual X server of the given size, lets it settle, then
# reads its CPU time, threads and resident memory over a measured stretch.
# Usage: bench/idle_cpu.sh BUILD_DIR [SCREEN [SCENE [SECONDS]]]
#   SCREEN   WIDTHxHEIGHT of the virtual screen (640x480)
#   SCENE    the start scene (SignIn)
#   SECONDS  how long to measure (10)
# Environment: SDL_RENDER_DRIVER picks SDL's renderer (software, opengl, ...);
# ZIB_IDLE_PROGRAM another build of the game (the demo data still come from BUILD_DIR).
# Prints one line: screen, scene, cores used (CPU seconds / wall seconds),
# threads and RSS at the end, and the machine's one-minute load average then.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    program=$2 scene=$3 seconds=$4 settle=$5
    "$program" "$scene" >/dev/null 2>&1 &
    pid=$!
    trap 'kill $pid 2>/dev/null || true' EXIT
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || { echo "the game ended before the measurement"; exit 1; }
    ticks=$(getconf CLK_TCK)
    cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    start=$(cpu)
    began=$(date +%s.%N)
    sleep "$seconds"
    end=$(cpu)
    ended=$(date +%s.%N)
    load=$(cut -d' ' -f1 /proc/loadavg)
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    awk -v a="$start" -v b="$end" -v t="$ticks" -v w0="$began" -v w1="$ended" -v th="$threads" -v rss="$rss" \
        -v load="$load" 'BEGIN { printf "%.3f cores, %d threads, %.0f MB RSS, load %s\n", (b - a) / t / (w1 - w0), th, rss / 1024, load }'
    exit 0
fi

self=$(realpath "$0")
build=$(realpath "${1:?usage: $0 BUILD_DIR [SCREEN [SCENE [SECONDS]]]}")
screen=${2:-640x480}
scene=${3:-SignIn}
seconds=${4:-10}
settle=${ZIB_IDLE_SETTLE:-5}
program=${ZIB_IDLE_PROGRAM:-$build/game/zib}
[ -x "$program" ] || { echo "no $program; build the game first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
disc=$work/disc
"$build/tools/zib_demo_data" "$work/install" "$disc/setup/game" >/dev/null
cd "$work/install"
export ZIB_DRIVES="Dureduvu Ro=$disc" SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work
unset ZIB_PLATFORM ZIB_WINDOWED ZIB_SCRIPT
printf '%s %s %s: ' "$screen" "$scene" "${SDL_RENDER_DRIVER:-default renderer}"
xvfb-run -a -s "-screen 0 ${screen}x24" "$self" --inside "$program" "$scene" \
    "$seconds" "$settle"
