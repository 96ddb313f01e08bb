#!/bin/sh
# Message 12 on a real terminal: "rushpoll /T:00:00" (an ending time that can
# never lie after the start) shows the box and ends with exit code 5; the
# box's text stays readable on the normal screen after the exit.
#   tmux_message12.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux is not installed (the test is skipped).
RUSHPOLL=$2
NAME=rp12
CAPTURE="-S -"
. "$(dirname "$0")/tmux_lib.sh"
SHELL_ENV="GTPATH=$WORK/gt"
mkdir "$WORK/gt"
# A first start writes the configuration file (arguments count only with a
# file that was already there); without a terminal it shows nothing.
env GTPATH="$WORK/gt" RUSHPOLL_NO_TERMINAL=1 "$RUSHPOLL" </dev/null >/dev/null 2>&1
[ -s "$WORK/gt/KORVALE/RUSHPOLL.CNF" ] || fail "no configuration file"

run_message12() {
    $TM send-keys -t rp "clear; $RUSHPOLL /T:00:00; echo exit=\$?" Enter
    wait_exit
    [ "$CODE" = 5 ] || fail "exit code is $CODE, not 5"
}

# --- the normal screen after the exit ------------------------------------------
start_shell
$TM pipe-pane -t rp "cat >> $WORK/raw"
run_message12
[ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
[ "$(flag cursor_flag)" = 1 ] || fail "cursor still hidden"
for line in 'The Ending Time You Requested' 'With The /T: Parameter' '0:00' \
    'Precedes The Current Time' 'MDRIVER Cannot Be Started'; do
    pane | grep -qF -- "$line" || fail "'$line' not left on the normal screen"
done
pane | grep -qF '═' && fail "borders printed again"
$TM pipe-pane -t rp

# --- the box as drawn ---------------------------------------------------------
# The program ends as soon as the box is up. What it sent up to leaving the
# alternate screen is played again in a fresh pane, which then holds the
# screen as it stood, to be read with its colours.
ESC=$(printf '\033')
cut=$(grep -a -b -o -F "${ESC}[?1049l" "$WORK/raw" | head -n 1 | cut -d: -f1)
[ -n "$cut" ] || fail "the alternate screen was never left"
head -c "$cut" "$WORK/raw" >"$WORK/drawn"
$TM respawn-pane -k -t rp "stty raw -echo; cat '$WORK/drawn'; exec sleep 60" ||
    fail "the replay did not start"
wait_for 'MDRIVER Cannot Be Started'
[ "$(flag alternate_on)" = 1 ] || fail "the box was not on the alternate screen"
row() { pane | sed -n "$1p"; }
[ "$(row 7)" = '                    ╔══════════════════════════════════════╗' ] || fail "top border"
[ "$(row 8)" = '                    ║          Rushpoll 1.43.5 ß           ║' ] || fail "title"
[ "$(row 10)" = '                    ║    The Ending Time You Requested     ║' ] || fail "row 3"
[ "$(row 12)" = '                    ║                 0:00                 ║' ] || fail "row 5"
[ "$(row 15)" = '                    ║      MDRIVER Cannot Be Started       ║' ] || fail "row 8"
[ "$(row 16)" = '                    ╚══════════════════════════════════════╝' ] || fail "bottom border"
# Border lwhite on red (4Fh), the lines yellow on red (4Eh).
pane_colours | grep -qF "${ESC}[97m${ESC}[41m╔" || fail "border colours"
# (A blank between the words may keep the pen it had: its colour does not show.)
pane_colours |
    grep -qE "${ESC}\\[93m(${ESC}\\[41m)?The(${ESC}\\[9[0-7]m)? (${ESC}\\[93m)?Ending Time You Requested" ||
    fail "line colours"
echo "ok"
