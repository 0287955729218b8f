#!/usr/bin/env bash
# Set-up, build, play and test on Debian 12.
#   ./build.sh play   install what is missing, build the game and its demo data, start it
#   ./build.sh test   install what is missing, build, run every test (also under sanitizers)
#   ./build.sh install PREFIX [demo]  install what is missing, build, install into PREFIX
#                              (with "demo": the demo data in the installation too)
#   ./build.sh bench [FILTER]  install what is missing, build optimised, run the benchmarks
#   ./build.sh fuzz [SECONDS]  install what is missing, build the fuzz targets, run each
#                              SECONDS (600) on its seeds; ZIB_FUZZ_DIR sets the build folder
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
          libbenchmark-dev libsdl2-dev xvfb xauth clang libclang-rt-14-dev libpng-dev
          libfreetype-dev libfontconfig1-dev fonts-dejavu-core fonts-liberation2 libpixman-1-dev
          python3 xdotool imagemagick openbox wmctrl libavformat-dev libavcodec-dev libswscale-dev
          libswresample-dev libavutil-dev)

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

# Only the programs a player runs: the game and the demo data writer, with what
# they link (no tests, no benchmarks).
build_play() {
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target zib zib_demo_data --parallel "$(nproc)"
}

# One fuzz target for the given seconds in its own working folder, which takes
# the files it writes, its logs and any crashing input; new inputs go to the
# build folder's corpus, which its workers (processes) share and read each
# other's finds from. Writes its exit status and seconds to "result".
fuzz_one() {
    local dir=$1 name=$2 seconds=$3 workers=$4
    local work="$dir/runs/$name" seeds="$PWD/fuzz/corpus/$name"
    mkdir -p "$dir/corpus/$name" "$work"
    rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/log*
    # Inputs of the lengths the game meets; the movie player within a memory bound.
    local extra=(-max_len=4096) asan=""
    case $name in
    # A refused file costs a tenth of one that plays, and a damaged index can cost a
    # hundred times as much: inputs mutated in proportion to their speed, as for
    # the player records, reach the same coverage at more executions.
    # A quarantine of 16 MB still holds what dozens of executions free, so that a
    # use after free within one is caught; the default 256 MB, which this target
    # fills in seconds, costs only memory and cache misses (a fifth of its rate).
    # Allocation stacks of two frames are taken without unwinding: the libraries
    # allocate thousands of blocks per file, and unwinding them took a twentieth.
    movie)
        extra=(-rss_limit_mb=1024 -malloc_limit_mb=256 -entropic_scale_per_exec_time=1)
        asan="quarantine_size_mb=16:malloc_context_size=2:"
        ;;
    # A key card the game writes is some 25 bytes; 256 leaves room for any damage.
    # The reader's own limits are the database target's, at 4096. The import's cost
    # hardly depends on the bytes, so inputs are mutated in proportion to their speed.
    keycard) extra=(-max_len=256 -entropic_scale_per_exec_time=1) ;;
    # An input that makes every change in turn costs several saves: mutated less
    # often, so the single changes run at the rate of the others.
    profile) extra=(-max_len=4096 -entropic_scale_per_exec_time=1) ;;
    # A registry text names each key by its whole path, so a deep chain of keys
    # costs hundreds of times a flat one: mutated in proportion to their speed.
    config) extra=(-max_len=4096 -entropic_scale_per_exec_time=1) ;;
    ras|wv6|bitmap) extra=() ;;
    esac
    local start=$SECONDS status=0 worker pids=() pid
    # Allocation stacks of four frames: the full 30 are unwound at every malloc and
    # cost a third of a run; a finding is reproduced with full stacks from its input.
    for ((worker = 1; worker <= workers; worker++)); do
        (cd "$work" && ASAN_OPTIONS="malloc_context_size=4:$asan${ASAN_OPTIONS:-}" exec "$dir/fuzz/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
            "${extra[@]}" -artifact_prefix="$work/" "$dir/corpus/$name" "$seeds") >"$work/log$worker" 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=$?
    done
    echo "$status $((SECONDS - start))" >"$work/result"
}

# The targets that run slowest, slowest first: the cores left over when every
# target has one go to them as more workers, one each in turn.
slow_fuzz_targets=(movie database profile keycard)

# Builds the fuzz targets with clang in $ZIB_FUZZ_DIR (default build-fuzz), runs
# each on its seed corpus (fuzz/corpus/NAME) for the given seconds, as many at
# once as there are cores, and prints a line per target (its executions summed
# over its workers); fails when one crashed.
fuzz_targets() {
    local seconds=$1
    local dir=${ZIB_FUZZ_DIR:-build-fuzz}
    [[ $dir == /* ]] || dir="$PWD/$dir"
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DZIB_FUZZ=ON -DBUILD_TESTING=OFF \
        -DZIB_REAL_BACKEND=OFF -DZIB_BENCHMARKS=OFF >/dev/null
    cmake --build "$dir" --target fuzz_targets --parallel "$jobs"
    local names=() name running=0
    for name in fuzz/corpus/*/; do
        names+=("$(basename "$name")")
    done
    local spare=$((jobs - ${#names[@]})) workers slow
    local -A extra_workers=()
    while [ "$spare" -gt 0 ] && [ ${#slow_fuzz_targets[@]} -gt 0 ]; do
        for slow in "${slow_fuzz_targets[@]}"; do
            if [ "$spare" -gt 0 ]; then
                extra_workers[$slow]=$((${extra_workers[$slow]:-0} + 1))
                spare=$((spare - 1))
            fi
        done
    done
    for name in "${names[@]}"; do
        workers=$((1 + ${extra_workers[$name]:-0}))
        if [ "$running" -ge "$jobs" ]; then
            wait -n || true
            running=$((running - 1))
        fi
        fuzz_one "$dir" "$name" "$seconds" "$workers" &
        running=$((running + 1))
    done
    wait
    local failed=0 work status elapsed runs rate added edges corpus crashes
    for name in "${names[@]}"; do
        work="$dir/runs/$name"
        read -r status elapsed <"$work/result"
        workers=$(find "$work" -maxdepth 1 -name 'log*' | wc -l)
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work"/log* | awk '{n += $1} END {print n}')
        added=$(sed -n 's/^stat::new_units_added: *//p' "$work"/log* | awk '{n += $1} END {print n}')
        edges=$(grep -ho ' cov: [0-9]*' "$work"/log* | tr -dc '0-9\n' | sort -n | tail -n 1 || true)
        corpus=$(find "$dir/corpus/$name" -type f | wc -l)
        crashes=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
        if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then
            crashes=1    # ended badly without leaving an input
        fi
        rate=$(( ${runs:-0} / (elapsed > 0 ? elapsed : 1) ))
        printf 'fuzz %-12s %10s executions in %4s s (%7s/s, %s workers), %5s new coverage units (%s edges), corpus %s, %s crashes\n' \
            "$name" "${runs:-?}" "$elapsed" "$rate" "$workers" "${added:-?}" "${edges:-?}" "$corpus" "$crashes"
        if [ "$crashes" -ne 0 ]; then
            tail -n 40 "$work"/log*
            echo "fuzz $name: the log and the crashing input are in $work"
            failed=1
        fi
    done
    return "$failed"
}

jobs=$(nproc)

case "${1:-}" in
play)
    install_packages
    build_play
    # The demo data: the installation in build/demo (the game's working folder,
    # which also takes the player records), the disc in build/demo-disc.
    disc="$PWD/build/demo-disc"
    build/tools/zib_demo_data build/demo "$disc/setup/game"
    # The game in its installation, as it is installed: a key-card file opened
    # with build/demo/zib starts it there.
    ln -f build/game/zib build/demo/zib 2>/dev/null || cp -f build/game/zib build/demo/zib
    export ZIB_DRIVES="${ZIB_DRIVES:-Dureduvu Ro=$disc}"
    cd build/demo
    exec ./zib "${@:2}"
    ;;
install)
    # The programs into PREFIX (see cmake/ZibInstall.cmake for the layout).
    prefix=${2:-}
    if [ -z "$prefix" ] || { [ $# -gt 2 ] && [ "$3" != demo ]; }; then
        echo "usage: $0 install PREFIX [demo]" >&2
        exit 2
    fi
    prefix=$(realpath -m "$prefix")
    install_packages
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target zib Launcher zib_remove zib_demo_data --parallel "$jobs"
    cmake --install build --prefix "$prefix"
    if [ "${3:-}" = demo ]; then
        folder=$(sed -n 's/^Path=//p' "$prefix/share/applications/zib.desktop")
        build/tools/zib_demo_data "$folder" "$folder-demo-disc/setup/game"
        echo "The demo disc: export ZIB_DRIVES=\"Dureduvu Ro=$folder-demo-disc\""
    fi
    ;;
test)
    install_packages
    configure_and_build build -DZIB_WERROR=ON
    xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"
    configure_and_build build-sanitize -DZIB_WERROR=ON -DZIB_SANITIZE=address,undefined -DZIB_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=0 xvfb-run -a ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
    # The archive loader threads under ThreadSanitizer (without -Werror: GCC warns
    # falsely under -fsanitize=thread).
    cmake -S . -B build-tsan -G Ninja -DZIB_SANITIZE=thread -DZIB_BENCHMARKS=OFF -DZIB_REAL_BACKEND=OFF >/dev/null
    cmake --build build-tsan --target resources_tests --parallel "$jobs"
    ctest --test-dir build-tsan -R '^(ByteReader|Resource|Ras|Thread)' --output-on-failure -j "$jobs"
    # Each fuzz target on its seed corpus for a bounded time; new inputs go to build-fuzz.
    fuzz_targets 30
    ;;
bench)
    # Each engine figure beside its reference, measured in the same run (bench/run_all).
    install_packages
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-bench --target benchmarks --parallel "$jobs"
    exec python3 bench/run_all build-bench "${@:2}"
    ;;
fuzz)
    # The fuzz targets for longer: ./build.sh fuzz 3600
    seconds=${2:-600}
    if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: $0 fuzz [SECONDS]" >&2
        exit 2
    fi
    install_packages
    fuzz_targets "$seconds"
    ;;
*)
    echo "usage: $0 play|test|install PREFIX [demo]|bench [FILTER]|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
