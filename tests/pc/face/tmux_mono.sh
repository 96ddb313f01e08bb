#!/bin/sh
# The editor without colours in a window of 80 x 24: on a vt220 (colours
# shown by bold, underline and reverse), on a vt220 with the monochrome
# adapter, and with NO_COLOR. The node states look different from each
# other, the labels in black show, and the Esc question is whole, its
# bottom line included.
#   tmux_mono.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rpmono
ROWS=24
. "$HERE/tmux_lib.sh"

ESC=$(printf '\033')

# The SGR in force at the first cell of the node $1, as tmux sends it.
look_of() {
    pane_colours | grep -F "$1" | head -n 1 | sed "s|$1.*||" |
        grep -o "${ESC}\[[0-9;]*m" | tail -n 1
}

pass() {
    BOARD="$WORK/board$1"
    sh "$DEMO/make-board.sh" "$BOARD"
    SHELL_PATH="$BOARD/GT:/usr/bin:/bin"
    SHELL_ENV="GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD $3"
    start_shell "$2" C
    open_editor
    pane_colours | grep -qE "${ESC}\[(3[0-7]|4[0-7]|9[0-7]|38|48)[m;]" && fail "$1: colours"
    # 123/456 tagged, 300/030 absolute, 200/010 untagged.
    keys Enter
    wait_for 'TAGGED NODES:  1'
    keys M-a
    wait_for 'ABSOLUTE NODES:  1'
    if [ "$1" != mda ]; then
        tagged=$(look_of 123/456)
        absolute=$(look_of 300/030)
        untagged=$(look_of 200/010)
        [ "$tagged" != "$absolute" ] && [ "$tagged" != "$untagged" ] &&
            [ "$absolute" != "$untagged" ] ||
            fail "$1: node states alike: '$tagged' '$absolute' '$untagged'"
    fi
    if [ "$1" != mda ]; then
        # The help's page label, black on red.
        keys F1
        wait_for 'Page 1 of 2'
        keys x
        wait_for 'Page 2 of 2'
        keys x
        wait_gone 'Page 2 of 2'
    fi
    keys Escape
    wait_for 'Proceed To Crash All OUTBOUND'
    sleep 0.3
    for line in 'You Currently Have' 'Node(s) Tagged For OUTBOUND Crash Calls' '[Y/n]'; do
        pane | grep -qF -- "$line" || fail "$1: the question without '$line'"
    done
    # Its bottom line, the gap in the border; the label over it is black on
    # magenta, which the monochrome adapter does not show.
    pane | grep -qE 'u {29}t|Press ESC to Continue Editing' || fail "$1: the question's bottom line"
    if [ "$1" != mda ]; then
        pane | grep -qF 'Press ESC to Continue Editing' || fail "$1: the label in black"
    fi
    keys Escape
    wait_gone 'Proceed To Crash All OUTBOUND'
    keys M-x
    wait_for 'exit=0'
}

pass vt220 vt220 ""
pass mda vt220 RUSHPOLL_ADAPTER=mda
pass no_color tmux-256color NO_COLOR=1
echo "monochrome: ok"
