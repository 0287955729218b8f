#!/usr/bin/env bash
# Shows message boxes drawn by the real backend in X servers of their own (640 x 480
# without a window manager, 1024 x 768 under openbox), compares the pixels of the
# box's window with the goldens and answers it with the keys and the pointer.
# Usage: message_box_test.sh BOX-SHOW GOLDEN-DIR OUT-DIR. ZIB_UPDATE_GOLDENS=1
# rewrites the goldens. Exits 77 (skipped) when a tool is missing.
set -uo pipefail
program=$1 golden=$2 out=$3

if [ -z "${BOX_TEST_CASE:-}" ]; then
    for tool in xvfb-run xdotool import compare; do
        command -v "$tool" >/dev/null 2>&1 || { echo "no $tool"; exit 77; }
    done
    # Runs of one build tree share the output folder: one at a time.
    mkdir -p "$out"
    exec 9>"$out/lock"
    flock 9
    failed=0
    for setting in "640x480 none" "1024x768 openbox"; do
        set -- $setting
        if [ "$2" = openbox ] && ! command -v openbox >/dev/null 2>&1; then
            echo "no openbox: that case is skipped"
            continue
        fi
        mkdir -p "$out/$1"
        # Two servers started at once by xvfb-run -a can race for a display number:
        # a case whose first box never shows is tried again in a new server (status 3).
        for attempt in 1 2 3; do
            BOX_TEST_CASE="$1 $2" xvfb-run -a -s "-screen 0 ${1}x24" "$0" "$program" "$golden" "$out/$1"
            status=$?
            [ "$status" -eq 3 ] || break
            echo "no box in this X server (attempt $attempt)"
        done
        [ "$status" -eq 0 ] || failed=1
    done
    [ "$failed" -eq 0 ] && echo ok
    exit "$failed"
fi

# --- One X server -------------------------------------------------------------
set -- $BOX_TEST_CASE
screen=$1 wm=$2
cd "$out" || exit 1
export LANG=C.UTF-8
if [ "$wm" = openbox ]; then
    openbox >openbox.log 2>&1 &
    wmPid=$!
    trap 'kill "$wmPid" 2>/dev/null' EXIT
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
fi
discText='Пожалуйства, вставьте диск игры в привод для чтения CD-ROM.
Если диск уже находится в приводе - попробуйте почистить его.'
shown=0

# box NAME BUTTONS ICON CAPTION TEXT ACTION EXPECTED: shows the box, checks its
# pixels against golden/NAME.png, does ACTION ("key K..." or "click-second", a
# click on the second of two buttons) and expects the answer.
box() {
    local name=$1 buttons=$2 icon=$3 caption=$4 text=$5 action=$6 expected=$7
    "$program" "$buttons" "$icon" "$caption" "$text" >answer.txt 2>box.err &
    local pid=$! window=
    # The box's window by its name (the last box's window may still be going).
    for _ in $(seq 200); do
        for candidate in $(xdotool search --onlyvisible --class box_show 2>/dev/null); do
            if [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = "$caption" ]; then
                window=$candidate
            fi
        done
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        kill "$pid" 2>/dev/null
        cat box.err
        [ "$shown" -eq 0 ] && exit 3
        echo "$name: no box"; return 1
    fi
    shown=1
    # The box takes the keyboard itself: the pointer is moved off it, and no one
    # gives it the focus.
    xdotool mousemove 0 0
    sleep 0.5
    import -window "$window" "$name.png" || { kill "$pid"; return 1; }
    if [ "${ZIB_UPDATE_GOLDENS:-}" = 1 ]; then
        cp "$name.png" "$golden/$name.png"
    fi
    local differ
    differ=$(compare -metric AE "$name.png" "$golden/$name.png" "$name-diff.png" 2>&1 >/dev/null)
    if [ "$differ" != 0 ]; then
        echo "$name: $differ pixels differ from $golden/$name.png (see $out/$name.png)"
        kill "$pid"; return 1
    fi
    set -- $action
    if [ "$1" = click-second ]; then
        # Two buttons of 75 x 23 pixels, 6 apart, centred in a row 15 pixels above
        # the bottom edge (the margin and the frame).
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove --window "$window" $((WIDTH / 2 + 40)) $((HEIGHT - 26)) click 1
    else
        shift
        xdotool key --delay 200 "$@"
    fi
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$name: still open after $action"; kill "$pid"; return 1
    fi
    wait "$pid" || { echo "$name: exit status $?"; cat box.err; return 1; }
    # The window gone before the next box comes.
    for _ in $(seq 50); do
        [ -z "$(xdotool search --onlyvisible --class box_show 2>/dev/null)" ] && break
        sleep 0.1
    done
    local answer
    answer=$(cat answer.txt)
    [ "$answer" = "$expected" ] || { echo "$name: $action answered $answer, want $expected"; return 1; }
}

failed=0
box disc retry error "Zib" "$discText" "key Return" Retry || failed=1
box disc retry error "Zib" "$discText" "key Tab Return" Cancel || failed=1
box disc retry error "Zib" "$discText" "key Escape" Cancel || failed=1
box disc retry error "Zib" "$discText" "key Tab Tab space" Retry || failed=1
box remove yesno none "Удаление игры" "Удалить файлы сохранений?" "key Escape" No || failed=1
box remove yesno none "Удаление игры" "Удалить файлы сохранений?" "key Right Return" No || failed=1
box remove yesno none "Удаление игры" "Удалить файлы сохранений?" "click-second" No || failed=1
# A text longer than the screen is wide is wrapped, and the box stays on the screen.
long=$(printf 'слово%.0s ' $(seq 60))
box "long-${screen%x*}" ok warning "Zib aborting..." "$long" "key Return" Ok || failed=1
exit "$failed"
