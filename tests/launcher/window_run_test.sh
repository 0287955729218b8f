#!/bin/sh
# Runs the Launcher in a window under X: a 640 x 480 pic.bmp gives a 640 x 480
# window named "Внимание!" with the program's 32 x 32 icon, centred on the
# screen; Enter hands the link to (a stand-in) xdg-open as its one argument,
# Escape only closes, and Tab then Space presses the second button.
# Skips (77) without a display or xdotool.
launcher=$1
writer=$2
command -v xdotool >/dev/null 2>&1 || { echo "no xdotool"; exit 77; }
# In an X server of its own, so that no other test's window takes the focus.
# Two servers started at once by xvfb-run -a can race for one display number, so a
# run whose window never shows is tried again in a new server (status 3).
if [ -z "${LAUNCHER_TEST_SERVER:-}" ]; then
    command -v xvfb-run >/dev/null 2>&1 || { echo "no xvfb-run"; exit 77; }
    for attempt in 1 2 3; do
        LAUNCHER_TEST_SERVER=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
        status=$?
        [ "$status" -eq 3 ] || exit "$status"
        echo "no window in this X server (attempt $attempt)"
    done
    exit 1
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir bin
cat > bin/xdg-open <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$#" "$@" > opened.tmp && mv opened.tmp opened.txt
SCRIPT
chmod +x bin/xdg-open
"$writer" pic.bmp 640 480 || exit 1
link='https://a.example/page?x=1&y=2 $(id)'

# run KEY: starts the program, checks its window, presses KEY and waits for the end.
run() {
    rm -f opened.txt
    PATH="$work/bin:$PATH" "$launcher" "$link" ignored 2>launcher.err &
    pid=$!
    window=
    # A loaded machine may take a while to start the program and map its window.
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --class Launcher 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        if kill -0 "$pid" 2>/dev/null; then
            echo "no window after 20 s"; kill "$pid"; cat launcher.err
            exit 3
        fi
        wait "$pid"; echo "the program ended with status $? before showing its window"
        cat launcher.err
        return 1
    fi
    [ "$(xdotool getwindowname "$window")" = 'Внимание!' ] || { echo "wrong caption"; kill "$pid"; return 1; }
    if command -v xprop >/dev/null 2>&1; then
        xprop -id "$window" _NET_WM_ICON | grep -q '32 x 32' || { echo "no 32 x 32 icon"; kill "$pid"; return 1; }
    fi
    set -- $(xdotool getdisplaygeometry)
    want="Position: $((($1 - 640) / 2)),$((($2 - 480) / 2)) (screen: 0) Geometry: 640x480"
    got=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *//; 2,3p' | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] || { echo "window at '$got', want '$want'"; kill "$pid"; return 1; }
    # The key again while the program runs: a press before the window has the
    # focus is lost.
    for _ in $(seq 5); do
        xdotool windowfocus "$window" 2>/dev/null
        sleep 0.3
        # shellcheck disable=SC2086 # KEY may name several keys
        xdotool key $KEY
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null || break
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "still running after $KEY"; kill "$pid"; return 1
    fi
    wait "$pid" || { echo "exit status $?"; cat launcher.err; return 1; }
}

KEY=Escape run || exit 1
sleep 0.5
[ ! -f opened.txt ] || { echo "Escape opened the link"; exit 1; }

KEY="Tab space" run || exit 1
sleep 0.5
[ ! -f opened.txt ] || { echo "Tab and Space opened the link"; exit 1; }

KEY=Return run || exit 1
for _ in $(seq 50); do
    [ -f opened.txt ] && break
    sleep 0.1
done
printf '1\n%s\n' "$link" | cmp - opened.txt || { echo "link not opened as one argument"; cat opened.txt; exit 1; }
echo "ok"
