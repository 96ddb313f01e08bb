#!/bin/sh
# Stand-in for GT Power's netmail driver MDRIVER, for the demo and the tests.
#
# Started as GT Power starts it: from the GT Power directory (where this
# file lives), with the mail drive's root as the current directory, and an
# argument text such as
#   11:00 11:30 11:30 /Q /CC /OW /G /r:rushpoll.dat /ZE /L20
# It reads the CALL WINDOWS block of the file named after /r: in the GT
# Power directory and "calls" each listed node while its window is open.
# A node that answers gets a line beginning with its address appended to
# GTNETDAY.LOG (created with a date line MM-DD-YY), and its bags
# (G0???NODE.NET, B0???NODE.NET) are removed from \MAILOUT. A node may send
# mail: a G0 bag appears in \MAILIN and, under /G, MDRIVER ends with 255
# right after that call. Nodes not reached are called again, round after
# round, until they answer, their window closes, /L calls have been made to
# them in this start, or the scenario has no call left for them. Otherwise
# it ends with 0. /Q /CC /OW /ZE /ZC /I are accepted and only recorded.
#
# What happens on each call comes from the scenario file STANDIN/SCENARIO
# in the GT Power directory, one directive per line, "#" to the end of a
# line is a comment:
#   NET/NODE OUTCOME [mail] [MINUTES]
#       One call to that node. The lines of a node are used in order, one
#       per call, across all starts of MDRIVER. OUTCOME is answer, busy or
#       noanswer; "mail": the node sends a bag; MINUTES (default 0): the
#       clock moves on that far during the call. A node without a line left
#       is not called again in this start.
#   start N exit CODE
#       The N-th start of MDRIVER ends with CODE whatever happened.
#   start N hang
#       The N-th start makes its calls, then waits until the program that
#       started it has gone (at most 60 seconds); for tests that kill it.
# The clock moves by rewriting $FAKETIME_TIMESTAMP_FILE (libfaketime) when
# it holds an absolute time "YYYY-MM-DD hh:mm:ss" (optionally after "@");
# otherwise the time of day is left alone.
#
# Records, in STANDIN/: MDRIVER.N (the number of starts so far),
# MDRIVER.CMD (one line per start: the arguments), MDRIVER.CWD (one line
# per start: the current directory), RUSHPOLL.<n> (the routing file as the
# n-th start found it), CALLS (one line per call: start, node, outcome,
# time), MDRIVER.STATE (the scenario lines used so far per node),
# MDRIVER.HANG (made while a start hangs).
set -u
gt=$(cd "$(dirname "$0")" && pwd)
rec=$gt/STANDIN
mkdir -p "$rec"

# The path of the file NAME in DIR, found without regard to case.
find_ci() {
    want=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]')
    for f in "$1"/* "$1"/.[!.]*; do
        [ -e "$f" ] || continue
        b=$(basename "$f" | tr '[:lower:]' '[:upper:]')
        if [ "$b" = "$want" ]; then
            printf '%s\n' "$f"
            return 0
        fi
    done
    return 1
}

n=$(cat "$rec/MDRIVER.N" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" >"$rec/MDRIVER.N"
printf '%s\n' "$*" >>"$rec/MDRIVER.CMD"
pwd >>"$rec/MDRIVER.CWD"

recon=0
limit=0
rte=
for a in "$@"; do
    case $a in
    /G | /g | -G | -g) recon=1 ;;
    /L* | /l* | -L* | -l*) limit=${a#??} ;;
    /r:* | /R:* | -r:* | -R:*) rte=${a#???} ;;
    esac
done
case $limit in '' | *[!0-9]*) limit=0 ;; esac

if [ -z "$rte" ] || ! rtfile=$(find_ci "$gt" "$rte"); then
    echo "MDRIVER: no routing file ${rte:-(none given)}" >&2
    exit 1
fi
cp "$rtfile" "$rec/RUSHPOLL.$n"

day=$(find_ci "$gt" GTNETDAY.LOG) || day=$gt/GTNETDAY.LOG
mailout=$(find_ci "$PWD" MAILOUT) || mailout=
mailin=$(find_ci "$PWD" MAILIN) || mailin=$PWD/MAILIN
scenario=$(find_ci "$rec" SCENARIO) || scenario=/dev/null
touch "$rec/MDRIVER.STATE"

result=$(awk -v n="$n" -v recon="$recon" -v limit="$limit" -v rte="$rtfile" \
    -v day="$day" -v mailout="$mailout" -v mailin="$mailin" -v scenario="$scenario" \
    -v state="$rec/MDRIVER.STATE" -v calls="$rec/CALLS" \
    -v clock="${FAKETIME_TIMESTAMP_FILE:-}" '
function hhmm(t) { return sprintf("%02d:%02d", int(t / 60), t % 60) }
function minutes(s) {
    if (s !~ /^[0-9][0-9]:[0-9][0-9]$/) return -1
    return substr(s, 1, 2) * 60 + substr(s, 4, 2)
}
function q(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
function move_clock(t,    line, at, rest) {
    if (clock == "" || (getline line < clock) <= 0) { close(clock); return }
    close(clock)
    at = ""
    if (substr(line, 1, 1) == "@") { at = "@"; line = substr(line, 2) }
    if (line !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]/) return
    if (t > 23 * 60 + 59) t = 23 * 60 + 59
    printf "%s%s %s:%s\n", at, substr(line, 1, 10), hhmm(t), substr(line, 18, 2) > clock
    close(clock)
}
function log_reached(a, t0, t1,    line, d) {
    if ((getline line < day) < 0) {
        "date +%m-%d-%y" | getline d
        close("date +%m-%d-%y")
        printf "%s\r\n", d > day
    }
    close(day)
    printf "%s %s-%s Mail exchanged\r\n", a, hhmm(t0), hhmm(t1) >> day
    close(day)
}
function drop_bags(a,    net, node, cmd, f, u) {
    if (mailout == "") return
    net = substr(a, 1, 3); node = substr(a, 5, 3)
    cmd = "ls -1 " q(mailout)
    while ((cmd | getline f) > 0) {
        u = toupper(f)
        if ((substr(u, 1, 2) == "G0" || substr(u, 1, 2) == "B0") && length(u) == 12 &&
            substr(u, 6, 7) == node "." net)
            system("rm -f " q(mailout "/" f))
    }
    close(cmd)
}
function receive(a,    bag) {
    system("mkdir -p " q(mailin))
    bag = mailin "/G0RCV" substr(a, 5, 3) "." substr(a, 1, 3)
    printf "Mail from %s\r\n", a > bag
    close(bag)
}
BEGIN {
    while ((getline line < state) > 0) {
        split(line, w, "\t")
        used[w[1]] = w[2] + 0
    }
    close(state)
    forced = ""; hang = 0
    while ((getline line < scenario) > 0) {
        sub(/\r$/, "", line); sub(/#.*/, "", line)
        k = split(line, w, " ")
        if (k == 0) continue
        if (w[1] == "start") {
            if (w[2] + 0 == n && w[3] == "exit") forced = w[4] + 0
            if (w[2] + 0 == n && w[3] == "hang") hang = 1
            continue
        }
        a = w[1]; i = ++lines[a]
        outcome[a, i] = w[2]; mail[a, i] = 0; mins[a, i] = 0
        for (j = 3; j <= k; j++) {
            if (w[j] == "mail") mail[a, i] = 1
            else if (w[j] ~ /^[0-9]+$/) mins[a, i] = w[j] + 0
        }
    }
    close(scenario)

    nn = 0; inblock = 0
    while ((getline line < rte) > 0) {
        sub(/\r$/, "", line)
        if (!inblock) { if (line ~ /^CALL WINDOWS/) inblock = 1; continue }
        if (line ~ /^END/) break
        if (substr(line, 1, 2) != "  " || substr(line, 6, 1) != "/" || substr(line, 10, 2) != ", ")
            continue
        nn++
        addr[nn] = substr(line, 3, 7)
        split(substr(line, 12), win, " ")
        split(win[1], se, "-")
        ws[nn] = minutes(se[1]); we[nn] = minutes(se[2])
        if (ws[nn] < 0) ws[nn] = 0
        if (we[nn] < 0) we[nn] = 24 * 60
    }
    close(rte)

    "date +%H:%M" | getline now
    close("date +%H:%M")
    now = minutes(now)
    code = 0; done = 0
    while (!done) {
        progress = 0
        for (i = 1; i <= nn && !done; i++) {
            if (reached[i] || gaveup[i]) continue
            a = addr[i]
            if (now < ws[i] || now >= we[i] || (limit > 0 && tries[i] >= limit) ||
                used[a] + 1 > lines[a]) { gaveup[i] = 1; continue }
            u = ++used[a]; tries[i]++; progress = 1
            t0 = now
            if (clock != "") { now += mins[a, u]; move_clock(now) }
            printf "%d %s %s %s\n", n, a, outcome[a, u], hhmm(t0) >> calls
            close(calls)
            if (outcome[a, u] != "answer") continue
            reached[i] = 1
            log_reached(a, t0, now)
            drop_bags(a)
            if (mail[a, u]) {
                receive(a)
                if (recon) { code = 255; done = 1 }
            }
        }
        if (!progress) done = 1
    }
    printf "" > state
    for (a in used) print a "\t" used[a] > state
    close(state)
    if (forced != "") code = forced
    print code, hang
}')
code=${result% *}
hang=${result#* }
if [ "$hang" = 1 ]; then
    : >"$rec/MDRIVER.HANG"
    i=0
    while kill -0 "$PPID" 2>/dev/null && [ $i -lt 600 ]; do
        sleep 0.1
        i=$((i + 1))
    done
fi
exit "$code"
