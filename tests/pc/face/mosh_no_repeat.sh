#!/bin/sh
# The editor over mosh, which repeats nothing and does not move the cursor
# for a repetition: mosh-server on the loopback address runs it (as
# xterm-256color), mosh-client shows it in tmux. The node list and its
# second page must show every cell.
#   mosh_no_repeat.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux or mosh is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rpmo
command -v mosh-server >/dev/null 2>&1 && command -v mosh-client >/dev/null 2>&1 ||
    { echo "mosh is not installed"; exit 77; }
. "$HERE/tmux_lib.sh"
. "$HERE/no_repeat_lib.sh"

reference

# The server runs the editor alone; it says where it listens and, on
# standard error, its pid.
MOSH_PID=
trap '[ -n "$MOSH_PID" ] && kill "$MOSH_PID" 2>/dev/null; cleanup' EXIT INT TERM
env -i PATH="$SHELL_PATH" HOME="$WORK" LANG=C.UTF-8 SHELL=/bin/sh GTPATH="$BOARD/GT/" \
    RUSHPOLL_DRIVE_C="$BOARD" mosh-server new -i 127.0.0.1 -c 256 -- \
    sh -c "cd '$BOARD' && exec '$RUSHPOLL'" >"$WORK/mosh.out" 2>"$WORK/mosh.err" ||
    fail "mosh-server did not start: $(cat "$WORK/mosh.err")"
MOSH_PID=$(sed -n 's/.*detached, pid = \([0-9]*\).*/\1/p' "$WORK/mosh.err")
set -- $(sed -n 's/^MOSH CONNECT \([0-9]*\) \([^ ]*\)$/\1 \2/p' "$WORK/mosh.out")
[ -n "${2:-}" ] || fail "mosh-server's answer: $(cat "$WORK/mosh.out")"

start_shell tmux-256color
$TM send-keys -t rp "clear; MOSH_KEY=$2 MOSH_PREDICTION_DISPLAY=never mosh-client 127.0.0.1 $1; echo exit=\$?" Enter
wait_for 'Bag Net/Node'
wait_for 'TAGGED NODES:  0'
snap_pages mosh
keys M-x
wait_for 'exit=0'
same_screen mosh
echo "no repeat over mosh: ok"
