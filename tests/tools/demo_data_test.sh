#!/usr/bin/env bash
# Writes the demo data and plays the game headless on it from its start: the
# intro movies (each skipped by a click),
# the sign-in (a card carried to the reader, confirmed), the orientation movie
# and, when the tree has it, the locker (the door opened, the clipboard opened).
# From the locker the run goes on into an activity: the mail room's card, the
# door of its intro, its movie, and the mail room itself.
# The run must end by itself with status 0, no message box, every archive,
# sound and movie it asks for found, and the player records written.
# usage: demo_data_test.sh ZIB DEMO_DATA
set -u
zib=$1 demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install=$work/install disc=$work/disc
"$demo" "$install" "$disc/setup/game" >/dev/null || exit 1
export ZIB_PLATFORM=headless ZIB_DRIVES="Dureduvu Ro=$disc"

# Scenes are added as the game grows: the run goes as far as the scenes exist.
has_scene() {
    ! (cd "$install" && ZIB_RUN_MS=100 timeout 60 "$zib" "$1" 2>&1) | grep -q "Scene $1 not available"
}
for scene in IntroScene IntroSceneTwo SignIn; do
    has_scene "$scene" || { echo "the scene $scene is missing"; exit 1; }
done
locker=0
if has_scene Orientation && has_scene Locker; then
    locker=1
fi

# Window positions: the first slot's picture at (70, 200), the reader at
# (520, 330), confirm at (460, 455); the locker's lock at (490, 240), its
# clipboard at (170, 360) (any click closes it) and the mail room's card at
# (280, 80); the intro's door at (320, 280).
script=(
    "500 click left 320 240" "1300 click left 320 240"
    "3000 move 70 200" "3200 click left 70 200"
    "3600 move 520 330" "3700 click left 520 330")
run_ms=5500
if [ "$locker" -eq 1 ]; then
    script+=("4700 move 460 455" "4800 click left 460 455"
             "10000 move 490 240" "10200 click left 490 240"
             "12000 move 300 100" "12500 click left 170 360" "13200 screenshot locker.png"
             "14000 click left 600 100" "15000 move 280 80" "15200 click left 280 80"
             "17500 move 320 280" "17600 click left 320 280" "23000 screenshot mailroom.png")
    run_ms=24000
fi
printf '%s\n' "${script[@]}" > "$work/script"
output=$(cd "$install" && ZIB_SCRIPT="$work/script" ZIB_RUN_MS=$run_ms timeout 120 "$zib" 2>&1)
status=$?
fail() { echo "$1"; echo "$output"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status:"
[[ "$output" != *"[message box]"* ]] || fail "a message box came up:"
# Every movie found on the disc and played (a missing one writes "Movie <path>: ...").
[[ "$output" != *"Movie "* ]] || fail "a movie did not play:"
[[ "$output" != *"does not exist"* ]] || fail "an animation has no frames:"
expected=("Ras::advance data\\cursor is loading..." "Ras::advance data\\SignIn is loading...")
if [ "$locker" -eq 1 ]; then
    expected+=("Ras::advance data\\Locker is loading..." "Ras::advance data\\clipboard is loading..."
               "Ras::advance data\\MailRoomIntro is loading..." "Ras::advance data\\MailRoom is loading...")
fi
for line in "${expected[@]}"; do
    [[ "$output" == *"$line"* ]] || fail "no line \"$line\":"
done
# A sound missing from the disc, or refused, says so.
[[ "$output" != *"could not load"* && "$output" != *"refused"* ]] || fail "a sound did not load:"
if [ "$locker" -eq 1 ]; then
    grep -q 'Wobbleton' "$install/grumkins.dat" || fail "the sign-in did not write the player records:"
    [ -s "$install/locker.png" ] || fail "no screenshot of the locker:"
    [ -s "$install/mailroom.png" ] || fail "no screenshot of the mail room:"
fi
exit 0
