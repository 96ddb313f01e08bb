#!/bin/sh
# Runs Rushpoll unattended on a fresh copy of the sample board:
#   run-demo.sh BUILD_DIR [ARGUMENTS...]
set -eu
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
board="$build/demo-board"
rm -rf "$board"
mkdir -p "$board"
cp -R "$here/." "$board/"
rm -f "$board/run-demo.sh"
mkdir -p "$board/GT/KORVALE" "$board/MAILIN"

# One configuration record (1004 bytes): the node entries given as
# NETNODE:PRIORITY, the rest empty, the default settings.
record() {
    printf '\221\000'
    n=0
    for e in "$@"; do
        printf '%-6s%-13s%s\000\000' "${e%:*}" "/M" "${e#*:}"
        n=$((n + 1))
    done
    while [ $n -lt 40 ]; do
        printf '%19s1\000\000' ''
        n=$((n + 1))
    done
    i=0
    while [ $i -lt 59 ]; do
        printf '\000'
        i=$((i + 1))
    done
    printf 'ROUTING.BBS \000C\000EXE\000N\000Y\000  2\000MDRIVER.COM \00030 \000N\0001\000Y\000'
    printf 'MDIST.COM   \000'
}
{
    record 123456:1 300030:1 200010:2 400040:3
    for n in 2 3 4 5 6 7 8 9; do record; done
} >"$board/GT/KORVALE/RUSHPOLL.CNF"

# Today in GT Power's netmail log: 300/030 was reached this morning.
today=$(date +%m-%d)
printf '%s 08:10   CONNECT 9600\r\n                HOST ID: 300/030\r\n' "$today" \
    >>"$board/GT/GTNET.LOG"

export GTPATH="$board/GT/"
export RUSHPOLL_DRIVE_C="$board"
export PATH="$board/GT:$PATH"
export RUSHPOLL_NO_TERMINAL=1
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
if [ -e "$faketime_lib" ]; then
    echo "$(date +%Y-%m-%d) 11:00:00" >"$board/clock"
    export LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$board/clock"
    export FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
[ $# -gt 0 ] || set -- 123/456A 200/010 300/030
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
