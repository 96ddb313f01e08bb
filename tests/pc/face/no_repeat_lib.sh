# Shared by the tests of terminals that repeat no character (sourced after
# tmux_lib.sh): the sample board, the node list and its second page taken
# as text, and the reference: the same screens under tmux's own type, whose
# entry has no repetition and which tmux shows whole.

BOARD="$WORK/board"
sh "$DEMO/make-board.sh" "$BOARD"
SHELL_PATH="$BOARD/GT:/usr/bin:/bin"
SHELL_ENV="SHELL=/bin/sh GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD"

# The screen as it stands, into $WORK/$1.
snap() {
    sleep 0.5
    pane >"$WORK/$1"
}

# The node list (as $1.list) and, after PgDn, its second page ($1.pgdn);
# the editor is left on the second page.
snap_pages() {
    snap "$1.list"
    keys PageDown
    wait_for 'Nodes 21-40 of 40'
    snap "$1.pgdn"
}

# Screen $1 is the reference's of as many rows, cell by cell.
same_screen() {
    ref="$WORK/ref${ROWS:-25}"
    for page in list pgdn; do
        cmp -s "$ref.$page" "$WORK/$1.$page" || {
            echo "--- $page as tmux shows it under its own type:"
            cat "$ref.$page"
            echo "--- $page, $1:"
            cat "$WORK/$1.$page"
            diff "$ref.$page" "$WORK/$1.$page"
            fail "$1: the $page differs"
        }
    done
}

# The reference in a window of $ROWS rows (default 25).
reference() {
    ref="ref${ROWS:-25}"
    start_shell tmux-256color
    open_editor
    snap_pages "$ref"
    keys M-x
    wait_for 'exit=0'
    # The reference itself is whole: the box's top border and a full row of
    # the node list.
    grep -qx "  ╔$(printf "═%.0s" $(seq 74))╗" "$WORK/$ref.list" || fail "the reference's border"
    grep -qF '══► 300/030 /M           -1█' "$WORK/$ref.list" || fail "the reference's first node"
}
