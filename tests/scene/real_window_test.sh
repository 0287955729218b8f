#!/usr/bin/env bash
# Runs the test scene on the real backend in X servers of its own, played with
# synthetic input, and checks screenshots taken from outside against the
# headless goldens (through the stage's scaled place on a larger screen).
# Usage: real_window_test.sh PROGRAM ASSETS CHECK SOURCE-DIR OUT-DIR
# Each case leaves its trace and screenshots in OUT-DIR/CASE. Exits 77 (skipped)
# when a tool is missing, except under CI, which installs them all.
# ZIB_TEST_WRAPPER runs the program under a command, e.g. "valgrind -q".
set -euo pipefail

# The cases: name, screen, window manager, and how the run ends; on the wide
# screen the stage is centred between black bars. The window fills the screen
# with or without a window manager; openbox closes it as a user would.
cases=(
    "full-640  640x480 none    play"
    "full-800  800x600 none    play"
    "wide-1024 1024x600 openbox play"
    "close-640 640x480 openbox close"
)
stageWidth=640
stageHeight=480

# How long a step may take before the case fails; only a failing run waits this long.
waitSeconds=60

# --- One case, inside its X server -------------------------------------------
if [ "${1:-}" = --case ]; then
    name=$2 screen=$3 wm=$4 ending=$5 program=$6 check=$7 golden=$8 out=$9
    : >"$out/started"
    screenWidth=${screen%x*} screenHeight=${screen#*x}
    trace=$out/trace.txt
    pid=
    wmPid=
    runtime=

    fail() {
        echo "$name: $*"
        echo "--- the program's output ($trace):"
        grep -v '^$' "$trace" 2>/dev/null || true
        echo "--- the screenshots are in $out"
        exit 1
    }
    # shellcheck disable=SC2317  # run by the trap
    stop() {
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
        fi
        if [ -n "$wmPid" ]; then
            kill "$wmPid" 2>/dev/null || true
        fi
        if [ -n "$runtime" ]; then
            rm -rf "$runtime"
        fi
    }
    trap stop EXIT

    # The window pixel under the centre of a stage pixel.
    toScreen() {
        awk -v w="$screenWidth" -v h="$screenHeight" -v sw="$stageWidth" -v sh="$stageHeight" -v x="$1" -v y="$2" \
            'BEGIN { s = w / sw < h / sh ? w / sw : h / sh
                     printf "%d %d", int((w - sw * s) / 2 + (x + 0.5) * s), int((h - sh * s) / 2 + (y + 0.5) * s) }'
    }

    # Waits for the trace line "<ms> WHAT" (an extended regular expression).
    waitTrace() {
        local deadline=$((SECONDS + waitSeconds))
        until grep -Eq "^[0-9]+ $1\$" "$trace"; do
            kill -0 "$pid" 2>/dev/null || fail "the program ended before writing \"$1\""
            [ $SECONDS -lt $deadline ] || fail "no \"$1\" in the trace after $waitSeconds s"
            sleep 0.1
        done
    }

    # Screenshots until one matches the golden (the frame after an event comes a
    # little later), then prints the comparison; the last screenshot stays.
    screenshotMatches() {
        local shot=$out/$1.png want=$golden/$2 result deadline=$((SECONDS + waitSeconds))
        shift 2
        for (( ; ; )); do
            import -window root "PNG24:$shot" || fail "import could not take a screenshot"
            if result=$("$check" png "$shot" "$want" "$@" 2>&1); then
                echo "$name: $result"
                return
            fi
            kill -0 "$pid" 2>/dev/null || fail "the program ended; the last screenshot: $result"
            [ $SECONDS -lt $deadline ] || fail "the screen does not show $want after $waitSeconds s: $result"
            sleep 0.25
        done
    }

    if [ "$wm" = openbox ]; then
        # The system's default configuration, whatever the user has.
        mkdir -p "$out/config"
        XDG_CONFIG_HOME=$out/config openbox --sm-disable >"$out/openbox.log" 2>&1 &
        wmPid=$!
        deadline=$((SECONDS + waitSeconds))
        until wmctrl -m >/dev/null 2>&1; do
            kill -0 "$wmPid" 2>/dev/null || { cat "$out/openbox.log"; fail "openbox did not start"; }
            [ $SECONDS -lt $deadline ] || fail "openbox did not start within $waitSeconds s"
            sleep 0.1
        done
    fi

    # Full screen (no ZIB_WINDOWED), the debug output and glibc's heap reports into the trace.
    # A lock scope of this run's own: runs side by side, even of one build tree,
    # do not take each other for the running copy.
    runtime=$(mktemp -d)
    (
        cd "$out/install"
        unset ZIB_PLATFORM ZIB_WINDOWED ZIB_SCRIPT
        export SDL_AUDIODRIVER=dummy ZIB_DRIVES="ZIBTEST=$out/disc" XDG_RUNTIME_DIR="$runtime" LIBC_FATAL_STDERR_=1 ZIB_DEBUG=1
        # shellcheck disable=SC2086
        exec ${ZIB_TEST_WRAPPER:-} "$program"
    ) 2>"$trace" &
    pid=$!

    deadline=$((SECONDS + waitSeconds))
    until window=$(xdotool search --name '^Zib test scene$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
        [ $SECONDS -lt $deadline ] || fail "no window \"Zib test scene\" within $waitSeconds s"
        sleep 0.1
    done
    waitTrace "Garden: enter"
    deadline=$((SECONDS + waitSeconds))
    until geometry=$(xdotool getwindowgeometry --shell "$window" | tr '\n' ' ') &&
        [[ " $geometry" == *" X=0 Y=0 WIDTH=$screenWidth HEIGHT=$screenHeight "* ]]; do
        [ $SECONDS -lt $deadline ] || fail "the window does not cover the $screen screen: $geometry"
        sleep 0.1
    done

    if [ "$ending" = play ]; then
        # The pointer where the goldens have it; the bee's box is left out, since its wings beat.
        # shellcheck disable=SC2046
        xdotool mousemove $(toScreen 200 150)
        screenshotMatches garden garden-1.png --ignore 94,110,52,44
        # A click inside the ball's box but beside its round edge, then one on the ball.
        # shellcheck disable=SC2046
        xdotool mousemove $(toScreen 444 264) click 1
        waitTrace "Garden: missed at 124,24"
        # shellcheck disable=SC2046
        xdotool mousemove $(toScreen 480 300) click 1
        waitTrace "Garden: ball hit at 160,60"
        waitTrace "Pond: enter from Garden"
        screenshotMatches pond pond.png
        if "$check" png "$out/pond.png" "$golden/garden-1.png" >/dev/null 2>&1; then
            fail "the comparison takes the pond for the garden"
        fi
        xdotool key q
        waitTrace "Pond: quit"
    else
        wmctrl -c "Zib test scene" || fail "wmctrl could not close the window"
        waitTrace "Garden: leave"
    fi

    deadline=$((SECONDS + waitSeconds))
    while kill -0 "$pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the program did not end within $waitSeconds s"
        sleep 0.1
    done
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    if grep -Eq 'corrupted|double free|free\(\)|malloc\(\)|munmap_chunk|AddressSanitizer|runtime error|ERROR SUMMARY: [1-9]' \
        "$trace"; then
        fail "the program reported a memory error"
    fi
    echo "$name: ended with status 0"
    exit 0
fi

# --- The cases ---------------------------------------------------------------
program=$(realpath "$1") assets=$(realpath "$2") check=$(realpath "$3") source=$(realpath "$4") out=$(realpath -m "$5")
missing=()
for tool in xvfb-run Xvfb xauth xdotool import openbox wmctrl awk; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "missing: ${missing[*]} (Debian packages xvfb xauth xdotool imagemagick openbox wmctrl)"
    if [ -n "${CI:-}" ]; then
        exit 1
    fi
    exit 77
fi

# Runs of one build tree share the output folder: one at a time.
mkdir -p "$(dirname "$out")"
exec 9>"$out.lock"
flock 9
rm -rf "$out"
failed=0
for entry in "${cases[@]}"; do
    read -r name screen wm ending <<<"$entry"
    dir=$out/$name
    mkdir -p "$dir/install" "$dir/disc"
    "$assets" "$dir/install" "$dir/disc"
    # Another X server may take the free display number between xvfb-run's look
    # and its start; then the case has not begun and is tried again.
    for attempt in 1 2 3; do
        rm -f "$dir/started"
        status=0
        xvfb-run -a -s "-screen 0 ${screen}x24" "$0" --case "$name" "$screen" "$wm" "$ending" "$program" "$check" \
            "$source/golden" "$dir" 2>&1 || status=$?
        if [ -e "$dir/started" ] || [ "$attempt" -eq 3 ]; then
            break
        fi
        echo "$name: the X server did not start; again"
    done
    if [ "$status" -ne 0 ]; then
        echo "$name: FAILED"
        failed=1
    fi
done
exit $failed
