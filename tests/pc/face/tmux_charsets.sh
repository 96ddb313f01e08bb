#!/bin/sh
# The node list on terminals of other kinds: a vt220 in the C locale (the
# line-drawing set, no colours: bold, underline and reverse), and
# ASCII forced by RUSHPOLL_CHARSET; tmux shows what arrived.
#   tmux_charsets.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rpcs
. "$HERE/tmux_lib.sh"

BOARD="$WORK/board"
sh "$DEMO/make-board.sh" "$BOARD"
SHELL_PATH="$BOARD/GT:/usr/bin:/bin"
ESC=$(printf '\033')
SO=$(printf '\016') # tmux marks the line-drawing set so in capture-pane -e

# --- vt220, C locale ----------------------------------------------------------
SHELL_ENV="GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD"
start_shell vt220 C
open_editor
sleep 0.3
pane_colours | grep -qF "${SO}lqqqqqq" || fail "the box in the line-drawing set"
pane | grep -qF '══►' && fail "UTF-8 glyphs on a vt220 in the C locale"
pane | grep -qF 'qq> 123/456' || fail "the bag mark (lines and ASCII): $(pane | grep 123/456)"
pane | grep -qF 'Rushpoll 1.43.5 B' || fail "the title in ASCII"
pane_colours | grep -qE "${ESC}\[(3[0-7]|4[0-7]|9[0-7]|38|48)[m;]" && fail "colours on a vt220"
pane_colours | grep -qF "${ESC}[1m" || fail "no bold (bright) on the monochrome screen"
$TM send-keys -t rp M-x
wait_for 'exit=0'
check_restored

# --- ASCII forced ------------------------------------------------------------
SHELL_ENV="GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD RUSHPOLL_CHARSET=ascii"
start_shell xterm-256color C.UTF-8
open_editor
sleep 0.3
pane | grep -qF '+======' || fail "the box in ASCII"
pane | grep -qE '[^ -~]' && fail "a character beyond ASCII: $(pane | grep -E '[^ -~]' | head -1)"
pane_colours | grep -qF "${ESC}[4" || fail "colours on xterm-256color"
$TM send-keys -t rp M-x
wait_for 'exit=0'
check_restored
echo "charsets: ok"
