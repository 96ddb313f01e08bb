#!/bin/sh
# The editor on a real terminal against the sample board: tmux runs rushpoll
# in an 80 x 25 window on a private server, send-keys types, capture-pane
# reads the screen.
#   editor_tmux.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rped
. "$HERE/tmux_lib.sh"

# The sample board: GT/ is the GT Power directory, the board is drive C:.
BOARD="$WORK/board"
sh "$DEMO/make-board.sh" "$BOARD"
SHELL_PATH="$BOARD/GT:/usr/bin:/bin"
SHELL_ENV="SHELL=/bin/sh GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD"

row() { pane | sed -n "$(($1 + 1))p"; }
# The line of the pane with its colours (SGR sequences) holding $1.
coloured() { pane_colours | grep -F -- "$1"; }

# --- the node list ------------------------------------------------------------
start_shell
open_editor
# Bags wait for 123/456 (G0) and 300/030 (B0).
row 6 | grep -qF '══► 123/456 /M           -1' || fail "row 6: $(row 6)"
row 7 | grep -qF '══► 300/030 /M           -1' || fail "row 7: $(row 7)"
row 17 | grep -qF 'Current Config: 1  Nodes 1-20 of 40' || fail "status line: $(row 17)"

# Typing into an empty field: net and node.
keys Down Down Down Down
keys 5 5 5 6 6 6
wait_for '555/666'
# Tag 123/456 with Enter and 300/030 absolute with Alt-A.
keys Up Up Up Up Enter M-a
wait_for 'TAGGED NODES:  2'
wait_for 'ABSOLUTE NODES:  1'
coloured '123/456' | grep -q '45m123/456' || fail "123/456 not shown tagged: $(coloured 123/456)"
coloured '300/030' | grep -q '43m300/030' || fail "300/030 not shown absolute: $(coloured 300/030)"

# The other page, then configuration 2: the first is saved with its edit.
keys PageDown
wait_for 'Nodes 21-40 of 40'
keys M-2
wait_for 'Current Config: 2  Nodes 21-40 of 40'
wait_for 'TAGGED NODES:  0'
keys PageUp M-1
wait_for 'Current Config: 1  Nodes 1-20 of 40'
wait_for '555/666'
# Alt that sets the eighth bit (U+00B2 is Alt-2, U+00B1 Alt-1), under LANG=C.
$TM send-keys -t rp -l '²'
wait_for 'Current Config: 2  Nodes 1-20 of 40'
$TM send-keys -t rp -l '±'
wait_for 'Current Config: 1  Nodes 1-20 of 40'
keys Enter
wait_for 'TAGGED NODES:  1'

# Help for a node field: two pages, any key turns them.
keys F1
wait_for 'Page 1 of 2'
wait_for 'Edit or Tag Any Of The Available'
keys x
wait_for 'Page 2 of 2'
keys F10
wait_gone 'Page 2 of 2'
wait_for 'Bag Net/Node'

# --- the settings form and the time-slice menu -------------------------------
keys F2
wait_for 'Currently Editing Configuration #1'
wait_for 'Routing File: ROUTING.BBS'
keys Down Down Down Down Down Down Down Down Down
wait_for '1. Split Configured Time Among Priorities'
keys 2
row 15 | grep -qF 'Time Slice Option│2│' || fail "the choice: $(row 15)"
keys Escape
wait_gone 'Currently Editing'
wait_for 'Bag Net/Node'

# --- the DOS shell ------------------------------------------------------------
keys M-d
wait_for 'Type EXIT To Return To Rushpoll'
keys 'echo "P=<$PROMPT>"' Enter
wait_for 'P=<[RP] >'
keys 'exit' Enter
wait_for 'Bag Net/Node'
wait_for 'TAGGED NODES:  1'
[ "$(flag alternate_on)" = 1 ] || fail "not back on the alternate screen"

# --- Esc, Enter: the run with the stand-in MDRIVER ----------------------------
keys Escape
wait_for 'Proceed To Crash All OUTBOUND'
wait_for 'Press ESC to Continue Editing'
keys Enter
n=0
while ! pane | grep -qE '^exit=[0-9]+$'; do
    # The count-downs before the next priority and before absolute calling.
    pane | grep -qF 'Press ENTER To Make Call' && keys Enter
    sleep 0.2
    n=$((n + 1))
    [ "$n" -lt 600 ] || fail "the run did not end"
done
pane | grep -qx 'exit=0' || fail "the run did not end with 0"
[ -s "$BOARD/GT/STANDIN/MDRIVER.CMD" ] || fail "MDRIVER was not started"
grep -q '/r:rushpoll.dat' "$BOARD/GT/STANDIN/MDRIVER.CMD" || fail "MDRIVER's arguments"
check_restored

# --- Alt-X: at once, nothing saved --------------------------------------------
cp "$BOARD/GT/KORVALE/RUSHPOLL.CNF" "$WORK/before.cnf"
start_shell
open_editor
keys 9 9 9
wait_for '999/456'
keys M-x
wait_for 'exit=0'
cmp -s "$BOARD/GT/KORVALE/RUSHPOLL.CNF" "$WORK/before.cnf" || fail "Alt-X saved the configuration"
check_restored

# --- Esc with nothing tagged: a normal end ------------------------------------
start_shell
open_editor
keys Escape
wait_for 'exit=0'
check_restored
echo "editor on tmux: ok"
