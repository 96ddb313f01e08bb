#!/bin/sh
# The sysop's guide's first configuration on a terminal: the first start on
# an empty GT Power directory says the configuration could not be read, Esc
# goes on to the settings form, Esc to the node list, a node typed there is
# saved when the editor is left with Esc.
#   guide_editor_tmux.sh RUSHPOLL
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$1
HERE=$(cd "$(dirname "$0")" && pwd)
NAME=rpguide
. "$HERE/../pc/face/tmux_lib.sh"

BOARD=$WORK/srv/bbs
mkdir -p "$BOARD/gt" "$BOARD/MAILIN" "$BOARD/MAILOUT"
SHELL_ENV="SHELL=/bin/sh GTPATH=$BOARD/gt/ RUSHPOLL_DRIVE_C=$BOARD"
start_shell
$TM send-keys -t rp "clear; cd $BOARD; $RUSHPOLL; echo exit=\$?" Enter
wait_for 'Is The First Execution Of Rushpoll' 100
[ "$(wc -c <"$BOARD/gt/KORVALE/RUSHPOLL.CNF")" -eq 9036 ] || fail "the first start made no configuration file"
keys Escape
wait_for 'Currently Editing Configuration #1'
for field in 'Routing File: ROUTING.BBS' 'Mail Drive: C' 'MDRIVER Name: MDRIVER.COM' \
    'MAX Crash Time 30 min.' 'MDIST Name: MDIST.COM'; do
    pane | grep -qF -- "$field" || fail "the settings form lacks '$field'"
done
keys Escape
wait_for 'Bag Net/Node'
keys 123456
keys Escape
wait_exit 100
[ "$CODE" = 0 ] || fail "the editor ended with $CODE"
check_restored
out=$(GTPATH=$BOARD/gt/ "$RUSHPOLL" --export 2>&1) || fail "export: $out"
printf '%s\n' "$out" | grep -m 1 '^node  1 ' | grep -q '^node  1 123/456 ' ||
    fail "the node typed was not saved: $(printf '%s\n' "$out" | grep -m 1 '^node  1 ')"
echo "ok"
