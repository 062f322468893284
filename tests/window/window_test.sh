#!/usr/bin/env bash
# The real window under a virtual X server, driven with xdotool: a window of a shape other than the
# phone's (remembered from the last run), the sound mixer loaded once the window shows (and not
# linked), a click on the free-credits button through the letterbox, Space while that popup is open,
# Escape to close it, B for bet one, a second start on the same data folder (refused, the running
# window asked forward), Ctrl+Q to quit. What the player did is read back afterwards from the saved
# state by a headless run.
#   window_test.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
# Under the leak checker of a sanitizer build: leaks of system libraries the window pulls in are theirs.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d -t qv-window-XXXXXX)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/game.err" ] && cat "$work/game.err" >&2
    exit 1
}

# A display number the server picks itself, so parallel runs never meet.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x1400x24 -nolisten tcp -nolisten unix -listen local 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(head -1 "$work/display")"

# A tall window, narrower than the phone's shape: bars above and below the machine.
mkdir -p "$work/data"
echo "400 1200" >"$work/data/window.txt"
cross=(--cross-url 'https://127.0.0.1:9/cross/?title=morvane.qv')
SDL_AUDIODRIVER=dummy "$program" --data-dir "$work/data" --seed 7 --stand-in ads=no-fill "${cross[@]}" \
    2>"$work/game.err" &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QUORVEX$' | head -1) || fail "no window"
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q 'Geometry: 400x1200' || fail "the window did not open at its remembered size: $geometry"
xdotool windowfocus --sync "$window"
sleep 1.5  # the first frames: the banner loads, the machine is drawn

# The sound mixer and libcurl are not linked, but loaded when first used: the mixer when the sound
# device opens after the first frame (a first start asks the network for nothing).
readelf -d "$program" | grep -E 'NEEDED.*(SDL2_mixer|SDL2_image|libcurl)' &&
    fail "the program links what it loads when first used"
# The device opens a frame or two after the first: on a loaded machine that may take a while.
for _ in $(seq 200); do grep -q 'libSDL2_mixer' "/proc/$game/maps" && break; sleep 0.05; done
grep -q 'libSDL2_mixer' "/proc/$game/maps" || fail "the sound mixer was not loaded 10 s after the window showed"

# Where a design point (from the screen's centre, y up) of the 640 x 1136 screen lies in the window.
at() {
    python3 -c "
w, h, sw, sh = 400, 1200, 640, 1136
s = min(w / sw, h / sh)
ox, oy = (w - sw * s) / 2, (h - sh * s) / 2
print(round(ox + (sw / 2 + $1) * s), round(oy + (sh / 2 - ($2)) * s))"
}
step() { "$@"; sleep 0.5; }
read -r fx fy < <(at -250 -400)
step xdotool mousemove --window "$window" "$fx" "$fy" click 1  # free credits: the popup opens
step xdotool key space                                        # under the popup: nothing
step xdotool key Escape                                       # back: the popup closes
step xdotool key b                                            # bet one: the machine takes keys again
sleep 4                                                       # a spin, had one started, is booked

# A second window on the same data folder does not start: it asks this one forward (no box of its own,
# the running game's window says it all) and exits with the status of a folder in use.
status=0
SDL_AUDIODRIVER=dummy timeout 20 "$program" --data-dir "$work/data" "${cross[@]}" 2>"$work/second.err" || status=$?
[ "$status" = 3 ] || fail "a second window on the folder exited with $status: $(cat "$work/second.err")"
grep -q "is in use by a game in a window (process $game)" "$work/second.err" ||
    fail "the second start did not name the running game: $(cat "$work/second.err")"
xwininfo -root -tree | grep -q '"QUORVEX cannot start"' && fail "the second start showed a message box"
kill -0 "$game" 2>/dev/null || fail "the running game went"
xdotool windowfocus --sync "$window"
xdotool key ctrl+q
for _ in $(seq 200); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
kill -0 "$game" 2>/dev/null && fail "Ctrl+Q did not quit"
wait "$game" || fail "the game exited with an error"
game=""

printf 'state -\nquit\n' >"$work/state.txt"
state=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$program" --headless --data-dir "$work/data" \
    --script "$work/state.txt" "${cross[@]}" 2>/dev/null)
echo "$state" | grep -q '"_spinCount":0,' || fail "Space spun under the free-credits popup: $state"
echo "$state" | grep -q '"_credit":300,' || fail "credits were spent: $state"
echo "$state" | grep -q '"_payline":1,' || fail "B after Escape did not bet one (popup still open?): $state"
[ "$(cat "$work/data/window.txt")" = "400 1200" ] || fail "the window's size was not kept: $(cat "$work/data/window.txt")"

# A start that fails (here: the program alone, away from its resources) says why in a message box,
# for a player who started it from the desktop's menu and has no terminal to read.
mkdir -p "$work/alone"
ln "$program" "$work/alone/quorvex" 2>/dev/null || cp "$program" "$work/alone/quorvex"
SDL_AUDIODRIVER=dummy "$work/alone/quorvex" --data-dir "$work/data" "${cross[@]}" 2>"$work/game.err" &
game=$!
for _ in $(seq 200); do xwininfo -root -tree | grep -q '"QUORVEX cannot start"' && break; sleep 0.1; done
xwininfo -root -tree | grep -q '"QUORVEX cannot start"' || fail "no message box for a start without resources"
grep -q "cannot find the game's resources" "$work/game.err" || fail "the log does not say why the start failed"
# The box waits for its OK (SDL turns SIGTERM into a quit event, and the box runs in a child): end both.
pkill -KILL -P "$game" 2>/dev/null || true
kill -KILL "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""
echo "ok"
