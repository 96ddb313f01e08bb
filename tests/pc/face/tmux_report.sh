#!/bin/sh
# A run on a real terminal: after the screen is given back, the report
# stands on the normal screen as plain lines, and the log (RUSHPOLL_LOG) has
# the lines of the message windows that were only drawn.
#   tmux_report.sh PROBE RUSHPOLL   (the probe is not used here)
# Exit code 77: tmux or libfaketime is not installed (the test is skipped).
RUSHPOLL=$2
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO="$HERE/../../../demo"
NAME=rprep
FAKETIME=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$FAKETIME" ] || { echo "libfaketime is not installed"; exit 77; }
. "$HERE/tmux_lib.sh"

BOARD="$WORK/board"
sh "$DEMO/make-board.sh" "$BOARD"
echo "2026-12-20 11:00:00" >"$BOARD/clock"
# 300/030 answers its first call: one MDRIVER start, no count-down.
echo "300/030 answer 3" >"$BOARD/GT/STANDIN/SCENARIO"
rm -f "$BOARD/GT/GTNETDAY.LOG"
SHELL_PATH="$BOARD/GT:/usr/bin:/bin"
SHELL_ENV="SHELL=/bin/sh GTPATH=$BOARD/GT/ RUSHPOLL_DRIVE_C=$BOARD TZ=UTC \
RUSHPOLL_LOG=$WORK/rushpoll.log LD_PRELOAD=$FAKETIME FAKETIME_TIMESTAMP_FILE=$BOARD/clock \
FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS=verify_asan_link_order=0"

start_shell
$TM send-keys -t rp "clear; cd $BOARD; $RUSHPOLL 300/030; echo exit=\$?" Enter
wait_exit 300
[ "$CODE" = 0 ] || fail "exit code is $CODE, not 0"
[ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
for line in 'Run report: configuration 1, 11:00:00 to 11:03:00, exit code 0' \
    'Run ended: every tagged priority was called' \
    'Node 300/030: reached today (11:00-11:03 Mail exchanged)' \
    'MDRIVER started 1 time, G_UNPAK.BAT run 0 times, MDIST run 0 times'; do
    pane | grep -qxF -- "$line" || fail "'$line' not on the normal screen"
done
# The report follows the run; nothing of the screen came before it.
pane | grep -qF 'Please Stand By' && fail "a message box printed again"
grep -qxF '2026-12-20 11:03:00 Checking For ABSOLUTE Nodes Please Stand By' "$WORK/rushpoll.log" ||
    fail "the log lacks the message: $(cat "$WORK/rushpoll.log")"
grep -qxF '2026-12-20 11:03:00 Node 300/030: reached today (11:00-11:03 Mail exchanged)' \
    "$WORK/rushpoll.log" || fail "the log lacks the report: $(cat "$WORK/rushpoll.log")"
check_restored
echo "ok"
