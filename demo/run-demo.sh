#!/bin/sh
# Runs Rushpoll on a fresh copy of the sample board:
#   run-demo.sh BUILD_DIR [ARGUMENTS...]
# From a terminal without arguments the editor opens; otherwise (or with
# arguments) an unattended run shows what it did.
set -eu
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
board="$build/demo-board"
sh "$here/make-board.sh" "$board"

export GTPATH="$board/GT/"
export RUSHPOLL_DRIVE_C="$board"
export PATH="$board/GT:$PATH"
editor=0
if [ $# -eq 0 ] && [ -t 0 ] && [ -t 1 ] && [ "${TERM:-dumb}" != dumb ]; then
    editor=1
else
    export RUSHPOLL_NO_TERMINAL=1
fi
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
if [ -e "$faketime_lib" ]; then
    echo "$(date +%Y-%m-%d) 11:00:00" >"$board/clock"
    export LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$board/clock"
    export FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
[ $# -gt 0 ] || [ $editor -eq 1 ] || set -- 123/456A 200/010 300/030
echo "Sample board at $board (GTPATH=$GTPATH, drive C: = $board)"
echo "rushpoll $*"
status=0
(cd "$board" && "$build/rushpoll" "$@") || status=$?
unset LD_PRELOAD
echo "rushpoll ended with exit code $status"
for f in MDRIVER.CMD CALLS G_UNPAK.LOG MDIST.LOG; do
    [ -e "$board/GT/STANDIN/$f" ] || continue
    echo "--- $f"
    cat "$board/GT/STANDIN/$f"
done
echo "--- GTNETDAY.LOG"
tr -d '\r' <"$board/GT/GTNETDAY.LOG"
exit "$status"
