#!/bin/sh
# The editor on a real terminal against the sample board: tmux runs rushpoll
# in an 80 x 25 window on a private server, send-keys types, capture-pane
# reads the screen.
#   editor_tmux.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../demo"
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }

WORK=$(mktemp -d)
SERVERS=0
TM="tmux -u -L rped-$$-0 -f /dev/null"
cleanup() { $TM kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT INT TERM

fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    $TM capture-pane -p -t rp 2>/dev/null
    exit 1
}

# The sample board: GT/ is the GT Power directory, the board is drive C:.
BOARD="$WORK/board"
mkdir -p "$BOARD"
cp -R "$DEMO/." "$BOARD/"
rm -f "$BOARD/run-demo.sh"
mkdir -p "$BOARD/GT/KORVALE" "$BOARD/MAILIN"
# One configuration record: node entries NETNODE:PRIORITY, default settings.
record() {
    printf '\221\000'
    n=0
    for e in "$@"; do
        printf '%-6s%-13s%s\000\000' "${e%:*}" "/M" "${e#*:}"
        n=$((n + 1))
    done
    while [ $n -lt 40 ]; do
        printf '%19s1\000\000' ''
        n=$((n + 1))
    done
    i=0
    while [ $i -lt 59 ]; do
        printf '\000'
        i=$((i + 1))
    done
    printf 'ROUTING.BBS \000C\000EXE\000N\000Y\000  2\000MDRIVER.COM \00030 \000N\0001\000Y\000'
    printf 'MDIST.COM   \000'
}
{
    record 123456:1 300030:1 200010:2 400040:3
    for n in 2 3 4 5 6 7 8 9; do record; done
} >"$BOARD/GT/KORVALE/RUSHPOLL.CNF"

# A fresh window with a plain shell on its own server.
start_shell() {
    $TM kill-server >/dev/null 2>&1
    SERVERS=$((SERVERS + 1))
    TM="tmux -u -L rped-$$-$SERVERS -f /dev/null"
    $TM new-session -d -s rp -x 80 -y 25 \
        "env -i PATH=$BOARD/GT:/usr/bin:/bin HOME=$WORK SHELL=/bin/sh GTPATH=$BOARD/GT/ \
RUSHPOLL_DRIVE_C=$BOARD TERM=tmux-256color PS1='rp\$ ' sh" ||
        fail "tmux did not start"
    wait_for 'rp$'
}

# Waits until the pane shows the fixed text $1 (up to $2 tenths of a second).
wait_for() {
    n=0
    while [ "$n" -lt "${2:-100}" ]; do
        $TM capture-pane -p -t rp 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
        n=$((n + 1))
    done
    fail "waited for '$1'"
}
wait_gone() {
    n=0
    while [ "$n" -lt 100 ]; do
        $TM capture-pane -p -t rp 2>/dev/null | grep -qF -- "$1" || return 0
        sleep 0.1
        n=$((n + 1))
    done
    fail "'$1' stayed on the screen"
}
pane() { $TM capture-pane -p -t rp; }
row() { pane | sed -n "$(($1 + 1))p"; }
# The line of the pane with its colours (SGR sequences) holding $1.
coloured() { $TM capture-pane -e -p -t rp | grep -F -- "$1"; }
flag() { $TM display -p -t rp "#{$1}"; }
keys() { $TM send-keys -t rp "$@"; sleep 0.2; }

check_restored() {
    wait_for 'rp$'
    [ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
    [ "$(flag cursor_flag)" = 1 ] || fail "cursor still hidden"
    $TM send-keys -t rp "clear; stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo|isig|opost|icrnl)\$' | tr '\\n' ' '; echo" Enter
    wait_for 'icrnl'
    modes=$(pane | grep -E 'icanon')
    for m in icanon echo isig opost icrnl; do
        echo " $modes " | grep -q " $m " || fail "mode $m not restored: $modes"
    done
}

open_editor() {
    $TM send-keys -t rp "clear; cd $BOARD; $RUSHPOLL; echo exit=\$?" Enter
    wait_for 'Bag Net/Node'
    wait_for 'TAGGED NODES:  0'
}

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
while ! pane | grep -qF 'exit='; do
    # The count-downs before the next priority and before absolute calling.
    pane | grep -qF 'Press ENTER To Make Call' && keys Enter
    sleep 0.2
    n=$((n + 1))
    [ "$n" -lt 600 ] || fail "the run did not end"
done
pane | grep -qF 'exit=0' || fail "the run did not end with 0"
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
