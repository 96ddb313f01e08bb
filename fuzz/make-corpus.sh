#!/bin/sh
# Writes the fuzz targets' seed inputs, fuzz/corpus/<target>/, from the
# sample board (demo/) and the inputs the tests use: make-corpus.sh RUSHPOLL
# (the built program, for the configurations as text). The seeds are kept in
# the repository: `make check` replays them through every target, and
# `make fuzz` starts from them. Each target's own comment says how it reads
# its input; the first bytes of most seeds are that choice.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rushpoll=$1
corpus=$here/corpus
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
sh "$here/../demo/make-board.sh" "$board/demo" >/dev/null
gt=$board/demo/GT
rm -rf "$corpus"
for t in cnf_text command_line field_edit gtnet_log gtnetday_log routing_file term_input; do
    mkdir -p "$corpus/$t"
done

# cnf_text: byte 0 even, a text to import; odd, a file image through export
# and import.
GTPATH=$gt/ "$rushpoll" --export >"$board/export.txt"
{ printf '\000'; cat "$board/export.txt"; } >"$corpus/cnf_text/demo-export"
{ printf '\000'; sed -n '1,20p' "$board/export.txt"; } >"$corpus/cnf_text/first-configuration"
{ printf '\000'; sed 's/^version 145/version x/' "$board/export.txt"; } >"$corpus/cnf_text/bad-version"
{ printf '\001'; cat "$gt/KORVALE/RUSHPOLL.CNF"; } >"$corpus/cnf_text/demo-file-image"

# command_line: NUL-separated arguments, then after two NULs configuration 1.
record() { head -c 1004 "$gt/KORVALE/RUSHPOLL.CNF"; }
{ printf '/C1\000123/456A\000200/010\000\000'; record; } >"$corpus/command_line/config-absolute-tag"
printf '/NC' >"$corpus/command_line/not-called"
printf -- '-c2\000300/030a\000-T:23:59' >"$corpus/command_line/dash-forms"
printf '/C9\000999/999\000/X' >"$corpus/command_line/unknown-node-and-switch"

# field_edit: template length and template, value length and value, a mode
# byte, then keys in threes (selector, two bytes): the node entry's template.
tpl='%3[0-9 ]c/%3[0-9 ]c %13c-%1[1-9 ]c'
val='123456/B           1'
{
    printf "\\$(printf '%03o' ${#tpl})%s" "$tpl"
    printf "\\$(printf '%03o' ${#val})%s" "$val"
    printf '\021'
    # Right, End, Home, Delete, a typed 9 with Insert on, Backspace, raw Enter.
    printf '\000\001\000\000\003\000\000\002\000\000\006\000\200\071\000\000\007\000\340\015\034'
} >"$corpus/field_edit/node-entry"
tpl='%2[0-9]c:%2[0-9]c'
{ printf "\\$(printf '%03o' ${#tpl})%s\\004" "$tpl"; printf '2359\002\140\061\000\140\062\000'; } \
    >"$corpus/field_edit/ending-time"
tpl='%13c'
{ printf "\\$(printf '%03o' ${#tpl})%s\\000\\023" "$tpl"; printf '\140/\000\140B\000\000\014\000'; } \
    >"$corpus/field_edit/modifiers-secret"

# gtnet_log: six-character node keys, a line end, then GTNET.LOG.
{ printf '300030123456'; printf '\n'; cat "$gt/GTNET.LOG"; } >"$corpus/gtnet_log/demo-log"
{ printf '200010\n'; printf '12-20 09:00   CONNECT 2400\r\n                HOST ID: 200/010\r\n\032'; } \
    >"$corpus/gtnet_log/today-with-end-mark"
printf '123456\n12-19 22:15   CONNECT 9600\n                HOST ID: 123/456' >"$corpus/gtnet_log/bare-lf-yesterday"

# gtnetday_log: byte 0 the length of the day's log that follows (128 and up:
# the absolute phase), then the run's log.
# The run's log in two halves of whole lines (46 bytes each): the absolute
# phase's check sees the first half, or all of it before it is written anew.
printf '12-20-26\r\n123/456 10:00-10:05 Mail exchanged\r\n200/010 10:06-10:09 Mail exchanged (2 files)\r\n' \
    >"$board/run"
n=$(wc -c <"$gt/GTNETDAY.LOG")
{ printf "\\$(printf '%03o' "$n")"; cat "$gt/GTNETDAY.LOG" "$board/run"; } >"$corpus/gtnetday_log/demo-then-run"
{
    cat "$gt/GTNETDAY.LOG"
    for t in 08:00-08:05 09:00-09:05 09:30-09:35; do
        printf '300/030 %s Mail exchanged\r\n' $t
    done
    # 192 bytes in all.
    printf '300/030 09:40-09:45 Mail exchanged  \r\n'
} >"$board/day"
{ printf '\200'; head -c 128 "$board/day"; cat "$board/run"; } >"$corpus/gtnetday_log/absolute-phase"
{ printf '\300'; head -c 192 "$board/day"; cat "$board/run"; printf '\032'; } \
    >"$corpus/gtnetday_log/absolute-written-anew"
printf '\000' >"$corpus/gtnetday_log/nothing"
# MDRIVER stopped in the middle of its last line.
{ printf "\\$(printf '%03o' "$n")"; cat "$gt/GTNETDAY.LOG"; printf '12-20-26\r\n123/456 10:00-10:05 Mail exch'; } \
    >"$corpus/gtnetday_log/run-line-unended"

# routing_file: the sample board's, one without its last line end, one ended
# by Ctrl-Z.
cp "$gt/ROUTING.BBS" "$corpus/routing_file/demo"
printf 'ROUTING INSTRUCTIONS\r\n  ROUTE 123/456\r\nEND' >"$corpus/routing_file/no-last-line-end"
printf 'PURSUIT\n  300/030\nEND\n\032BAG CONSOLIDATION\n' >"$corpus/routing_file/end-mark"

# term_input: byte 0 PuTTY, application cursor keys, charset, Meta as Alt;
# then the bytes typed.
printf '\000\033[A\033[B\033OP\033[1;5Cabc\r\033' >"$corpus/term_input/arrows-f1-ctrl-right"
printf '\001\033[11~\033[[A\033\t\033[2~\177' >"$corpus/term_input/putty-keys"
printf '\002\033OA\033OD\033[5~\033[6~' >"$corpus/term_input/application-cursor"
printf '\020\341\370\033x' >"$corpus/term_input/meta-alt"
printf '\004\303\251\342\224\200' >"$corpus/term_input/utf8"
