#!/bin/sh
# Follows doc/GUIDE.md from an empty directory to a night's run: its marked
# blocks are run as they stand (the board's paths moved into a temporary
# directory) and what it shows as output is compared with the program's.
# Usage: guide_test.sh SOURCE_DIR RUSHPOLL_BINARY
set -u
SRC=$1
BIN=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
GUIDE=$SRC/doc/GUIDE.md
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
FAKETIME=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$FAKETIME" ] || { echo "libfaketime is not installed"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
B=$WORK/srv/bbs
mkdir -p "$WORK/bin" "$WORK/examples"
ln -s "$BIN" "$WORK/bin/rushpoll"
ln -s "$SRC/demo" "$WORK/examples/board"

# The fenced block after the line <!-- guide-test: NAME -->, with the
# guide's paths moved to this test's directory.
block() {
    out=$(awk -v name="$1" '
        $0 == "<!-- guide-test: " name " -->" { want = 1; next }
        want == 1 && /^```/ { want = 2; next }
        want == 2 && /^```/ { exit }
        want == 2 { print }' "$GUIDE" |
        sed -e "s|/usr/local/share/doc/rushpoll/examples|$WORK/examples|g" -e "s|/srv/bbs|$B|g")
    [ -n "$out" ] || fail "the guide has no block $1"
    printf '%s\n' "$out"
}
# Lines as compared: no CR, no blanks at the end.
plain() { sed -e 's/\r$//' -e 's/ *$//'; }
same() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1 differs from the guide
--- guide:
$2
--- program:
$3"
}
# The lines of file $2 from the first that equals $1, as many as block $3 has.
lines_from() {
    k=$(printf '%s\n' "$3" | wc -l)
    plain <"$2" | awk -v f="$1" -v k="$k" 'n == 0 && $0 == f { n = 1 } n >= 1 && n <= k { print; n++ }'
}
at_0230() { echo "2026-12-21 02:30:00" >"$WORK/clock"; }

# Every block runs behind libfaketime, on 21 December 2026 at 02:30; the
# stand-in MDRIVER moves the clock on through the file.
at_0230
export PATH="$WORK/bin:$PATH" LD_PRELOAD="$FAKETIME" FAKETIME_TIMESTAMP_FILE="$WORK/clock" \
    FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
unset GTPATH RUSHPOLL_LOG RUSHPOLL_CHILD_LIMIT RUSHPOLL_DOSBOX_CONF
cd "$WORK" || fail "no work directory"

# 1. The directories and the variables.
eval "$(block directories)" || fail "the directories block failed"
[ "${GTPATH:-}" = "$B/gt/" ] && [ -d "$B/MAILIN" ] && [ -d "$B/MAILOUT" ] || fail "the directories are not laid out"

# 2, 3. The routing file and the stand-ins.
block routing >"$B/gt/ROUTING.BBS"
eval "$(block stand-ins)" || fail "the stand-ins block failed"
[ -x "$B/gt/MDRIVER.COM" ] && [ -s "$B/gt/STANDIN/SCENARIO" ] || fail "the stand-ins are not in place"

# 4. The first configuration, as text.
block configuration >"$B/board.txt"
out=$(eval "$(block import)" 2>&1) || fail "import: $out"
same "the import's answer" "Nine configurations imported into $B/gt/KORVALE/RUSHPOLL.CNF" "$out"
[ "$(wc -c <"$B/gt/KORVALE/RUSHPOLL.CNF")" -eq 9036 ] || fail "the configuration file is not nine records"

# 5. The plan: its head and tail as the guide shows them; it writes nothing.
(eval "$(block plan)") </dev/null >"$WORK/plan.out" 2>&1 || fail "plan: $(cat "$WORK/plan.out")"
expected=$(block plan-head | plain)
same "the plan's head" "$expected" "$(plain <"$WORK/plan.out" | head -n "$(printf '%s\n' "$expected" | wc -l)")"
expected=$(block plan-tail | plain)
same "the plan's tail" "$expected" "$(plain <"$WORK/plan.out" | tail -n "$(printf '%s\n' "$expected" | wc -l)")"
for f in rushpoll.dat '$$GTND$$.$$$' GTNETDAY.LOG; do
    [ ! -e "$B/gt/$f" ] || fail "the plan wrote $f"
done

# 6. The first unattended run and its report.
at_0230
status=0
(eval "$(block run)") >"$WORK/run.out" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the run ended with $status: $(cat "$WORK/run.out")"
expected=$(block report | plain)
same "the report" "$expected" "$(plain <"$WORK/run.out" | tail -n "$(printf '%s\n' "$expected" | wc -l)")"
for f in rushpoll.dat '$$GTND$$.$$$'; do
    [ ! -e "$B/gt/$f" ] || fail "the run left $f"
done
grep -qx '2026-12-21 02:41:00 Run ended: every tagged priority was called' "$B/rushpoll.log" ||
    fail "RUSHPOLL_LOG has not the report: $(cat "$B/rushpoll.log" 2>&1)"
[ "$(wc -l <"$B/gt/STANDIN/MDRIVER.CMD")" -eq 2 ] || fail "MDRIVER was not started twice"
expected=$(block second-start | plain)
same "the second start's CALL WINDOWS" "$expected" \
    "$(plain <"$B/gt/STANDIN/RUSHPOLL.2" | head -n "$(printf '%s\n' "$expected" | wc -l)")"
# The plan showed the routing file the first MDRIVER start really read.
sed -n '/^--- rushpoll.dat/,/^--- end of rushpoll.dat/p' "$WORK/plan.out" | sed '1d;$d' >"$WORK/plan.dat"
sed 's/\r$//' "$B/gt/STANDIN/RUSHPOLL.1" | cmp -s - "$WORK/plan.dat" ||
    fail "the first MDRIVER start read another rushpoll.dat than the plan showed"

# 8. The day's log as the run left it, GTNET.LOG and the bags.
same "GTNETDAY.LOG" "$(block gtnetday | plain)" "$(plain <"$B/gt/GTNETDAY.LOG")"

block gtnet >"$B/gt/GTNET.LOG"
at_0230
rushpoll --plan /NC /T:06:00 </dev/null >"$WORK/gtnet.out" 2>&1 || fail "plan after GTNET.LOG: $(cat "$WORK/gtnet.out")"
expected=$(block gtnet-plan | plain)
same "the plan after GTNET.LOG" "$expected" "$(lines_from "$(printf '%s\n' "$expected" | head -n 1)" "$WORK/gtnet.out" "$expected")"
sed -n '1,/^---/p' "$WORK/gtnet.out" | grep -q -e '^  123/456' -e '^  300/030' && fail "a node reached today is still to be called"

(eval "$(block bag)") </dev/null >"$WORK/bag.out" 2>&1 || fail "plan with a bag: $(cat "$WORK/bag.out")"
expected=$(block bag-plan | plain)
same "the plan with a bag" "$expected" "$(lines_from "$(printf '%s\n' "$expected" | head -n 1)" "$WORK/bag.out" "$expected")"

# 7. The exit-code table's examples, each on the board as it now stands.
rows=$(sed -n 's/^| \([0-9][0-9]*\) |.*| `\([^`]*\)` |$/\1 \2/p' "$GUIDE" | sed "s|/srv/bbs|$B|g")
[ "$(printf '%s\n' "$rows" | grep -c .)" -ge 7 ] || fail "the exit-code table has too few examples: $rows"
printf '%s\n' "$rows" | {
    while read -r code cmd; do
        at_0230
        got=0
        sh -c "$cmd" </dev/null >"$WORK/code.out" 2>&1 || got=$?
        [ "$got" -eq "$code" ] || fail "'$cmd' ended with $got, the guide says $code: $(cat "$WORK/code.out")"
    done
} || exit 1
echo "ok"
