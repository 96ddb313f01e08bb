#!/bin/sh
# TERM=xterm-256color inside tmux, which repeats ASCII characters alone (up
# to 3.4): the node list and its second page show every cell, by default
# and where the sysop says the terminal repeats ASCII (RUSHPOLL_REP=ascii),
# in windows of 25 and of 24 rows.
#   tmux_no_repeat.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rpnr
. "$HERE/tmux_lib.sh"
. "$HERE/no_repeat_lib.sh"

BASE_ENV=$SHELL_ENV
for ROWS in 25 24; do
    SHELL_ENV=$BASE_ENV
    reference
    for rep in "" ascii; do
        SHELL_ENV="$BASE_ENV${rep:+ RUSHPOLL_REP=$rep}"
        start_shell xterm-256color
        open_editor
        snap_pages "xterm$ROWS${rep:+-$rep}"
        keys M-x
        wait_for 'exit=0'
        same_screen "xterm$ROWS${rep:+-$rep}"
    done
done
echo "no repeat in tmux: ok"
