#!/bin/sh
# Stand-in for GT Power's mail distribution program MDIST, for the demo and
# the tests. Started from the GT Power directory with the mail drive's root
# as the current directory. Records in STANDIN/MDIST.LOG that it ran (a line
# "MDIST" and its arguments, then one line per file that \MAILIN held), then
# "distributes" the mail: \MAILIN is emptied.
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
    printf 'MDIST%s\n' "${*:+ $*}"
    [ -n "$mailin" ] && ls -1 "$mailin" | sed 's/^/  /'
} >>"$rec/MDIST.LOG"
[ -n "$mailin" ] && find "$mailin" -mindepth 1 -maxdepth 1 -type f -exec rm -f {} +
exit 0
