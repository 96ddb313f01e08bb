#!/bin/sh
# Lays out a fresh copy of the sample board in directory $1: GT/ is the GT
# Power directory, $1 itself is mail drive C:. Used by run-demo.sh and the
# terminal tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
board=$1
rm -rf "$board"
mkdir -p "$board"
cp -R "$here/." "$board/"
rm -f "$board/run-demo.sh" "$board/make-board.sh"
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
    record
    # A full board of two pages, for paging and sorting.
    record 105001:3 101002:1 250100:2 104003:5 260200:1 102004:2 270300:4 103005:1 \
        280400:2 106006:3 290500:1 107007:1 300600:2 108008:9 310700:1 109009:2 \
        320800:3 110010:1 330900:2 111011:1 340100:1 112012:4 350200:2 113013:1
    for n in 4 5 6 7 8 9; do record; done
} >"$board/GT/KORVALE/RUSHPOLL.CNF"

# Today in GT Power's netmail log: 300/030 was reached this morning.
today=$(date +%m-%d)
printf '%s 08:10   CONNECT 9600\r\n                HOST ID: 300/030\r\n' "$today" \
    >>"$board/GT/GTNET.LOG"

