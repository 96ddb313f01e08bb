#!/bin/sh
# Stand-in for GT Power's G_UNPAK.BAT, for the demo and the tests. Run by
# bare name through the command interpreter after MDRIVER has received mail,
# with the mail drive's root as the current directory. Records in
# STANDIN/G_UNPAK.LOG that it ran (a line "G_UNPAK", then one line per file
# that \MAILIN held); the bags are left for MDIST.
set -u
gt=$(cd "$(dirname "$0")" && pwd)
rec=$gt/STANDIN
mkdir -p "$rec"
mailin=
for f in "$PWD"/*; do
    [ -d "$f" ] || continue
    [ "$(basename "$f" | tr '[:lower:]' '[:upper:]')" = MAILIN ] && mailin=$f
done
{
    echo G_UNPAK
    [ -n "$mailin" ] && ls -1 "$mailin" | sed 's/^/  /'
} >>"$rec/G_UNPAK.LOG"
exit 0
