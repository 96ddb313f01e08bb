#!/bin/sh
# The editor's screens in a window of 24 rows: the node list, the help
# pages, the settings form and its menu, the Esc question and a count-down
# box are each taken in 80 x 25 and in 80 x 24, and the 24-row screen must
# be the 25-row one without a row that shows nothing: nothing drawn is lost.
#   tmux_24rows.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rp24
. "$HERE/tmux_lib.sh"

# The screen as it stands, the count-down's seconds left out.
snap() {
    sleep 0.3
    pane | sed 's/[0-9]* Seconds/N Seconds/' >"$WORK/$ROWS.$1"
}

pass() {
    BOARD="$WORK/board$ROWS"
    sh "$DEMO/make-board.sh" "$BOARD"
    SHELL_PATH="$BOARD/GT:/usr/bin:/bin"
    SHELL_ENV="SHELL=/bin/sh GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD"
    start_shell
    open_editor
    snap list
    keys F1
    wait_for 'Page 1 of 2'
    snap help1
    keys x
    wait_for 'Page 2 of 2'
    snap help2
    keys F10
    wait_gone 'Page 2 of 2'
    keys F2
    wait_for 'Currently Editing Configuration #1'
    snap form
    keys Down Down Down Down Down Down Down Down Down
    wait_for '1. Split Configured Time Among Priorities'
    snap menu
    keys 1 Escape
    wait_gone 'Currently Editing'
    keys Enter
    wait_for 'TAGGED NODES:  1'
    keys Escape
    wait_for 'Proceed To Crash All OUTBOUND'
    snap question
    keys Escape
    wait_gone 'Proceed To Crash All OUTBOUND'
    keys M-x
    wait_for 'exit=0'
    $TM send-keys -t rp "clear; $RUSHPOLL 123/456 200/010; echo exit=\$?" Enter
    wait_for 'Preparing To Call Priority'
    snap countdown
    keys q
    wait_for 'exit=0'
}

ROWS=25
pass
ROWS=24
pass

for s in list help1 help2 form menu question countdown; do
    full="$WORK/25.$s"
    short="$WORK/24.$s"
    [ "$(wc -l <"$full")" -eq 25 ] || fail "$s: the 25-row screen has $(wc -l <"$full") rows"
    if [ -z "$(sed -n 25p "$full" | tr -d ' ')" ]; then
        head -n 24 "$full" >"$WORK/want"
    elif [ -z "$(sed -n 1p "$full" | tr -d ' ')" ]; then
        tail -n 24 "$full" >"$WORK/want"
    else
        fail "$s: both the first and the last row are drawn"
    fi
    cmp -s "$WORK/want" "$short" || {
        echo "--- $s in 25 rows, less a blank row:"
        cat "$WORK/want"
        echo "--- $s in 24 rows:"
        cat "$short"
        fail "$s differs in 24 rows"
    }
done
grep -qF 'The terminal is too small' "$WORK"/24.* && fail "the notice in 24 rows"
grep -qF 'Current Config: 1  Nodes 1-20 of 40' "$WORK/24.list" || fail "the status line"
grep -qF '╚' "$WORK/24.list" || fail "the bottom of the box"
echo "24 rows: ok"
