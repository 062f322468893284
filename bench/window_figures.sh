#!/usr/bin/env bash
# The window's figures under a virtual X server, each beside its yardstick measured in the same run
# (the machine may be shared, so only the ratios are comparable between runs):
#   - the start: `quorvex --quit-after-frames 1` against qv_minimal_window 640 1136, wall time and peak
#     memory (resident), medians of RUNS pairs taken in turn, with the renderer the game chooses and
#     with OpenGL (llvmpipe under the virtual server, which has no graphics device);
#   - a win presentation: a share of one core while the machine presents a five-line win (seed 34, bet
#     max), in a 640 x 1136 window and in a 1036 x 2304 one (--size 1080x2400 on a 2560-pixel-high
#     desktop), with the back-end the game chooses (its own where there is no graphics device, as under
#     the virtual server), SDL's software renderer and OpenGL; each beside the share a program takes that
#     only copies one full window a frame, 60 a second (qv_minimal_window W H copy), measured in turn.
#   bench/window_figures.sh QUORVEX MINIMAL_WINDOW [RUNS]
# (WIN_RUNS, default 7, sets the win presentation's runs; WIN_SIZES and WIN_DRIVERS narrow it down.)
# e.g. bench/window_figures.sh build/test/bin/quorvex build/test/bench/qv_minimal_window
set -euo pipefail

program=$(realpath "$1")
minimal=$(realpath "$2")
runs=${3:-9}
work=$(mktemp -d -t qv-window-figures-XXXXXX)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x2560x24 -nolisten tcp -nolisten unix -listen local 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy
cross=(--cross-url 'https://127.0.0.1:9/cross/?title=morvane.qv')

# The shell's own numbers (EPOCHREALTIME) with a decimal point, whatever the locale the game is given.
LC_NUMERIC=C

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One timed run: "wall_seconds peak_kib", the wall time to the tenth of a millisecond (time's own has
# hundredths of a second, too coarse for a start of a few of them), the peak from time's last line (a
# failed run adds a line before it, said here).
timed() {
    local t0=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>"$work/run.err" ||
        echo "a run failed: $* ($(tail -n 3 "$work/run.err" | tr '\n' ' '))" >&2
    local t1=$EPOCHREALTIME
    echo "$t0 $t1 $(tail -n 1 "$work/time")" | awk '{printf "%.4f %s\n", $2 - $1, $3}'
}

# The start, with the renderer the game chooses (DRIVER "default") or with SDL_RENDER_DRIVER=DRIVER.
start_figures() {
    local driver=$1 env=(env)
    [ "$driver" = default ] || env=(env SDL_RENDER_DRIVER="$driver")
    mkdir -p "$work/start"
    timed "${env[@]}" "$program" --data-dir "$work/start" --seed 7 "${cross[@]}" --quit-after-frames 1 >/dev/null
    timed "$minimal" 640 1136 >/dev/null
    : >"$work/game.runs"
    : >"$work/minimal.runs"
    for _ in $(seq "$runs"); do
        timed "${env[@]}" "$program" --data-dir "$work/start" --seed 7 "${cross[@]}" --quit-after-frames 1 \
            >>"$work/game.runs"
        timed "$minimal" 640 1136 >>"$work/minimal.runs"
    done
    paste "$work/game.runs" "$work/minimal.runs" | awk '{print $1 / $3, $2 / $4}' >"$work/ratios"
    echo "start ($driver renderer), medians of $runs: game $(cut -d' ' -f1 "$work/game.runs" | median) s," \
        "minimal window $(cut -d' ' -f1 "$work/minimal.runs" | median) s," \
        "ratio $(cut -d' ' -f1 "$work/ratios" | median)"
    echo "peak memory ($driver renderer), medians of $runs: game $(cut -d' ' -f2 "$work/game.runs" | median) KiB," \
        "minimal window $(cut -d' ' -f2 "$work/minimal.runs" | median) KiB," \
        "ratio $(cut -d' ' -f2 "$work/ratios" | median)"
}
for driver in default opengl; do start_figures "$driver"; done

# Clock ticks of user and system time the process has used.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# A five-line win: bet max spins, the reels stop after about 1.8 s, the presentation lasts about 7 s.
# SIZE is the game's --size; the window takes 0.9 of the desktop's height, or 640 x 1136 for 640x1136.
win_share() {
    local driver=$1 size=$2 data="$work/win-$1-$2"
    mkdir -p "$data"
    [ "$size" = 640x1136 ] && echo "640 1136" >"$data/window.txt"
    local env=(env)
    [ "$driver" = default ] || env=(env SDL_RENDER_DRIVER="$driver")
    "${env[@]}" "$program" --data-dir "$data" --size "$size" --seed 34 --stand-in ads=no-fill "${cross[@]}" \
        2>"$work/game.err" &
    game=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^QUORVEX$' | head -1)
    xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}' >"$work/geometry"
    xdotool windowfocus --sync "$window"
    sleep 1
    xdotool key m
    sleep 3
    local t0 t1
    t0=$(ticks "$game")
    sleep 4
    t1=$(ticks "$game")
    kill "$game"
    wait "$game" 2>/dev/null || true
    game=""
    echo "$t0 $t1" | awk -v hz="$(getconf CLK_TCK)" '{printf "%.1f\n", 100 * ($2 - $1) / hz / 4}'
}

# The yardstick: one full-window copy a frame in a window of WxH, measured over 4 s as the win is.
copy_share() {
    "$minimal" "$1" "$2" copy 5.5 &
    game=$!
    sleep 1
    local t0 t1
    t0=$(ticks "$game")
    sleep 4
    t1=$(ticks "$game")
    wait "$game" 2>/dev/null || true
    game=""
    echo "$t0 $t1" | awk -v hz="$(getconf CLK_TCK)" '{printf "%.1f\n", 100 * ($2 - $1) / hz / 4}'
}

win_runs=${WIN_RUNS:-7}
for size in ${WIN_SIZES:-1080x2400 640x1136}; do
    for driver in ${WIN_DRIVERS:-default software opengl}; do
        : >"$work/share"
        : >"$work/copy"
        for _ in $(seq "$win_runs"); do
            win_share "$driver" "$size" >>"$work/share"
            geometry=$(cat "$work/geometry")
            copy_share "${geometry%x*}" "${geometry#*x}" >>"$work/copy"
        done
        paste "$work/share" "$work/copy" | awk '{print $1 / $2}' >"$work/ratios"
        echo "win presentation in a $geometry window (--size $size), $driver back-end, medians of $win_runs:" \
            "$(median <"$work/share") % of a core, one full-window copy a frame $(median <"$work/copy") %," \
            "ratio $(median <"$work/ratios") (game: $(tr '\n' ' ' <"$work/share"))"
    done
done
