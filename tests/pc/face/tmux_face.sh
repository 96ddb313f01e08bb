#!/bin/sh
# The terminal face on a real terminal: tmux runs the probe program (and, once
# its screens exist, rushpoll itself) in an 80 x 25 window on a private
# server; capture-pane reads the screen with its colours.
#   tmux_face.sh PROBE RUSHPOLL
# Exit code 77: tmux is not installed (the test is skipped).
PROBE=$1
RUSHPOLL=$2
NAME=rp
. "$(dirname "$0")/tmux_lib.sh"

run_probe() {
    rm -f "$WORK/pid"
    $TM send-keys -t rp "clear; $PROBE --pidfile $WORK/pid $*; echo exit=\$?" Enter
    wait_for 'The Ending Time You Requested'
    n=0
    while [ ! -s "$WORK/pid" ] && [ "$n" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
    [ -s "$WORK/pid" ] || fail "probe wrote no pid"
}

# --- glyphs, colours, keys, normal exit, held standard error ---------------
start_shell tmux-256color
run_probe --stderr "probe-held-message"
[ "$(flag alternate_on)" = 1 ] || fail "not on the alternate screen"
pane | grep -qF 'probe-held-message' && fail "standard error shown while the screen is up"
pane | grep -qF 'Glyphs: ☺☻♥♦♣♠░▒▓█ß⌂' || fail "code page 437 glyphs"
pane | grep -qF '╔════' || fail "double box corner"
pane | grep -qF '╚════' || fail "double box bottom"
# Bright white on red (BIOS 4Fh), yellow on blue (1Eh), yellow on red (4Eh).
ESC=$(printf '\033')
pane_colours | grep -qF "${ESC}[97m${ESC}[41m╔" || fail "4Fh colours"
pane_colours | grep -qF "${ESC}[93m${ESC}[44mGlyphs" || fail "1Eh colours"
pane_colours | grep -qF "${ESC}[93mPress Any Key" || fail "4Eh colours"
[ "$(flag cursor_x),$(flag cursor_y)" = "0,23" ] || fail "cursor place"

for pair in "x 2D78" "N 314E" "Space 3920" "Enter 1C0D" "Tab 0F09" "BTab 0F00" \
    "BSpace 0E08" "Escape 011B" "F1 3B00" "F2 3C00" "F10 4400" "F12 8600" \
    "Up 4800" "Down 5000" "Left 4B00" "Right 4D00" "Home 4700" "End 4F00" \
    "PPage 4900" "NPage 5100" "IC 5200" "DC 5300" "C-Left 7300" "C-Right 7400" \
    "M-a 1E00" "M-x 2D00" "M-1 7800" "M-9 8000" "C-a 1E01" "KP1 4F31"; do
    set -- $pair
    $TM send-keys -t rp "$1"
    wait_for "key $2" 30
    # Something else before the next key, so a repeat cannot pass unseen.
    $TM send-keys -t rp "z"
    wait_for "key 2C7A" 30
done
$TM send-keys -t rp q
wait_for 'exit=0'
pane | grep -qF 'probe-held-message' || fail "held standard error not replayed"
check_restored

# --- what stays on the screen is printed again ------------------------------
start_shell tmux-256color
run_probe
$TM send-keys -t rp f
wait_for 'exit=5'
pane | grep -qF 'Fatal probe message' || fail "fatal message not printed again"
pane | grep -qF 'The Ending Time You Requested' || fail "box text not printed again"
pane | grep -qF '═' && fail "borders printed again"
check_restored

# --- signals ----------------------------------------------------------------
# (The shell drops the rest of the command line after SIGINT and SIGQUIT,
# so their exit codes are not shown.)
for pair in "TERM exit=143" "HUP exit=129" "SEGV exit=139" "INT rp$" "QUIT rp$"; do
    set -- $pair
    start_shell screen
    run_probe
    kill -"$1" "$(cat "$WORK/pid")"
    wait_for "$2"
    check_restored
done

# Ctrl-C typed on the terminal interrupts, as a signal.
start_shell screen
run_probe
$TM send-keys -t rp C-c
wait_for 'rp$'
check_restored

# --- a small window shows a notice; stop and continue redraw ---------------
start_shell tmux-256color
run_probe
$TM resize-window -t rp -x 60 -y 20
wait_for 'The terminal is too small: 60 x 20.'
$TM resize-window -t rp -x 80 -y 25
wait_for 'The Ending Time You Requested'
pid=$(cat "$WORK/pid")
kill -TSTP "$pid"
wait_gone 'The Ending Time You Requested'
[ "$(flag alternate_on)" = 0 ] || fail "stopped on the alternate screen"
wait_for 'Stopped'
$TM send-keys -t rp "clear; fg" Enter
wait_for 'The Ending Time You Requested'
[ "$(flag alternate_on)" = 1 ] || fail "not back on the alternate screen"
$TM send-keys -t rp x
wait_for 'key 2D78'
$TM send-keys -t rp q
wait_for 'key 1071'
check_restored

# --- the program itself -------------------------------------------------------
# Screens of $RUSHPOLL go here: start_shell, send-keys "$RUSHPOLL ...", then
# wait_for / pane_colours on the screen and check_restored after the exit.

# --- no terminal: nothing drawn, a key read gives Enter ---------------------
out=$(RUSHPOLL_NO_TERMINAL=1 "$PROBE" </dev/null 2>&1)
[ "$out" = "no terminal" ] || fail "without a terminal: $out"
echo "ok"
