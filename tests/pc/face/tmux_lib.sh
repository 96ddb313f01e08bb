# Shared by the tmux tests (sourced): a private tmux server per window, waits
# on the pane's text, keys, the editor's start and the check that the
# terminal was given back.
# The caller sets NAME (the servers' name prefix) before sourcing; it may set
# CAPTURE (more capture-pane flags, "-S -" to include the scrollback),
# SHELL_PATH and SHELL_ENV (the shell's PATH and further variables) before
# calling start_shell. Exit code 77: tmux is not installed (test skipped).
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }

WORK=$(mktemp -d)
SERVERS=0
CAPTURE=${CAPTURE:-}
TM="tmux -u -L $NAME-$$-0 -f /dev/null"
cleanup() { $TM kill-server >/dev/null 2>&1; rm -rf "$WORK"; }
trap cleanup EXIT INT TERM

pane() { $TM capture-pane -p $CAPTURE -t rp; }
pane_colours() { $TM capture-pane -e -p $CAPTURE -t rp; }
flag() { $TM display -p -t rp "#{$1}"; }

fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    pane 2>/dev/null
    exit 1
}

# Waits until the pane shows the fixed text $1 (up to $2 tenths of a second).
wait_for() {
    n=0
    while [ "$n" -lt "${2:-100}" ]; do
        pane 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
        n=$((n + 1))
    done
    fail "waited for '$1'"
}

# Waits until the shell has printed "exit=N" on a line of its own (up to $1
# tenths of a second) and sets CODE to N. The typed command "...; echo
# exit=$?" never matches, so a wait cannot end before the command has run.
wait_exit() {
    n=0
    while [ "$n" -lt "${1:-100}" ]; do
        CODE=$(pane 2>/dev/null | sed -n 's/^exit=\([0-9][0-9]*\)$/\1/p' | tail -n 1)
        [ -n "$CODE" ] && return 0
        sleep 0.1
        n=$((n + 1))
    done
    fail "waited for the exit code"
}

# Types keys into the pane and gives the program a moment to take them.
keys() { $TM send-keys -t rp "$@"; sleep 0.2; }

# Starts rushpoll ($RUSHPOLL) in the board $BOARD and waits for its node
# list; the shell prints "exit=N" when it ends.
open_editor() {
    $TM send-keys -t rp "clear; cd $BOARD; $RUSHPOLL; echo exit=\$?" Enter
    wait_for 'Bag Net/Node'
    wait_for 'TAGGED NODES:  0'
}

# Waits until the pane no longer shows $1.
wait_gone() {
    n=0
    while [ "$n" -lt 100 ]; do
        pane 2>/dev/null | grep -qF -- "$1" || return 0
        sleep 0.1
        n=$((n + 1))
    done
    fail "'$1' stayed on the screen"
}

# A fresh window (80 x 25, or ROWS rows) with a plain shell (prompt "rp$ ")
# of terminal type $1 (default tmux-256color) in locale $2 (default
# C.UTF-8), each on a server of its own: a server being killed cannot race
# the next one.
start_shell() {
    $TM kill-server >/dev/null 2>&1
    SERVERS=$((SERVERS + 1))
    TM="tmux -u -L $NAME-$$-$SERVERS -f /dev/null"
    $TM new-session -d -s rp -x 80 -y "${ROWS:-25}" \
        "env -i PATH=${SHELL_PATH:-/usr/bin:/bin} HOME=$WORK TERM=${1:-tmux-256color} \
LANG=${2:-C.UTF-8} ${SHELL_ENV:-} PS1='rp\$ ' sh" ||
        fail "tmux did not start"
    wait_for 'rp$'
}

# The terminal is as the shell had it: normal screen, cursor shown, line
# editing and echo on. (It clears the pane.)
check_restored() {
    wait_for 'rp$'
    [ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
    [ "$(flag cursor_flag)" = 1 ] || fail "cursor still hidden"
    # (The quotes keep the typed command from matching "modes:" itself.)
    $TM send-keys -t rp "clear; echo mo''des: \$(stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo|isig|opost|icrnl)\$' | tr '\\n' ' ')" Enter
    wait_for 'modes:'
    modes=$(pane | grep -F 'modes:')
    for m in icanon echo isig opost icrnl; do
        echo " $modes " | grep -q " $m " || fail "mode $m not restored: $modes"
    done
}
