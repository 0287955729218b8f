#!/usr/bin/env bash
# Set-up, build, play and test on Debian 12.
#   ./build.sh play   install what is missing, build, start the game
#   ./build.sh test   install what is missing, build, run every test (also under sanitizers)
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
          libbenchmark-dev libsdl2-dev xvfb xauth clang libclang-rt-14-dev libpng-dev
          libfreetype-dev libfontconfig1-dev fonts-dejavu-core fonts-liberation2 libpixman-1-dev)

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

jobs=$(nproc)

case "${1:-}" in
play)
    install_packages
    configure_and_build build
    disc="$PWD/build/demo-disc"
    mkdir -p "$disc/setup/game"
    export ZIB_DRIVES="${ZIB_DRIVES:-Dureduvu Ro=$disc}"
    exec build/game/zib "${@:2}"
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
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZIB_FUZZ=ON -DBUILD_TESTING=OFF \
        -DZIB_REAL_BACKEND=OFF -DZIB_BENCHMARKS=OFF >/dev/null
    cmake --build build-fuzz --target fuzz_targets --parallel "$jobs"
    for corpus in fuzz/corpus/*/; do
        name=$(basename "$corpus")
        mkdir -p "build-fuzz/corpus/$name"
        "build-fuzz/fuzz/${name}_fuzz" -max_total_time=30 -print_final_stats=1 "build-fuzz/corpus/$name" "$corpus"
    done
    ;;
*)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
