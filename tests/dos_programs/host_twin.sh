#!/bin/sh
# Host twins of the DOS stand-ins (mdriver.asm, mdist.asm, G_UNPAK.BAT):
# the same records, byte for byte, from a host executable, so that a run
# through DOSBox can be compared with one without it. Installed under the
# DOS names; what it does follows from the name it was started as.
set -u
gt=$(cd "$(dirname "$0")" && pwd)
case $(basename "$0" | tr '[:lower:]' '[:upper:]') in
MDRIVER.COM)
    printf '%s\r\n' "$*" >>MDRIVER.ARG
    cat "$gt/rushpoll.dat" >>MDRIVER.DAT 2>/dev/null
    addr=$(sed -n '2{s/^  \([0-9][^,]\{6\}\),.*/\1/p;}' "$gt/rushpoll.dat" 2>/dev/null)
    if [ -n "$addr" ]; then
        [ -e "$gt/GTNETDAY.LOG" ] || printf '%s\r\n' "$(date +%m-%d-%y)" >"$gt/GTNETDAY.LOG"
        printf '%s\r\n' "$addr" >>"$gt/GTNETDAY.LOG"
    fi
    code=0
    [ -e MDRIVER.RC ] && code=$(tr -dc 0-9 <MDRIVER.RC) && printf '0\r\n' >MDRIVER.RC
    exit "${code:-0}"
    ;;
MDIST.COM)
    printf 'MDIST%s\r\n' "${*:+ $*}" >>MDIST.LOG
    ;;
G_UNPAK.BAT)
    printf 'G_UNPAK\r\n' >>G_UNPAK.LOG
    ;;
esac
exit 0
