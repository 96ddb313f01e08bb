#!/bin/sh
# The man page is clean for mandoc and groff, and make install puts the
# program and the page where PREFIX and DESTDIR say.
# Usage: install_test.sh SOURCE_DIR RUSHPOLL_BINARY
set -u
SRC=$1
BIN=$2
PAGE=$SRC/doc/rushpoll.1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v mandoc >/dev/null 2>&1 || { echo "mandoc missing"; exit 77; }
command -v groff >/dev/null 2>&1 || { echo "groff missing"; exit 77; }

out=$(mandoc -T lint -W all "$PAGE" 2>&1) || fail "mandoc -T lint: $out"
[ -z "$out" ] || fail "mandoc -T lint: $out"
out=$(groff -ww -man -Tutf8 -z "$PAGE" 2>&1) || fail "groff: $out"
[ -z "$out" ] || fail "groff -ww: $out"
# What man -l shows: every section there.
text=$(groff -man -Tutf8 -P-cbou "$PAGE" 2>/dev/null)
for section in NAME SYNOPSIS OPTIONS EDITOR ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    printf '%s\n' "$text" | grep -q "^$section\$" || fail "no section $section"
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
make -s -C "$SRC" install DESTDIR="$WORK/root" PREFIX=/opt/rp RUSHPOLL="$BIN" >"$WORK/log" 2>&1 ||
    fail "make install: $(cat "$WORK/log")"
[ -x "$WORK/root/opt/rp/bin/rushpoll" ] || fail "no program in bin"
readelf -S "$WORK/root/opt/rp/bin/rushpoll" | grep -q '\.debug_info' && fail "installed program is not stripped"
cmp -s "$PAGE" "$WORK/root/opt/rp/share/man/man1/rushpoll.1" || fail "no man page in share/man/man1"
[ "$("$WORK/root/opt/rp/bin/rushpoll" --version)" = "Rushpoll 1.43.5" ] || fail "installed program does not run"
EX=$WORK/root/opt/rp/share/doc/rushpoll/examples
for f in rushpoll.service rushpoll.timer rushpoll.cron rushpoll.logrotate dosbox-tcp.conf \
    board/make-board.sh board/GT/ROUTING.BBS board/GT/GTNET.LOG board/GT/MDRIVER.COM; do
    [ -f "$EX/$f" ] || fail "no example $f"
done
grep -q '@BINDIR@' "$EX"/rushpoll.* && fail "an example still says @BINDIR@"
if command -v systemd-analyze >/dev/null 2>&1; then
    cp "$EX/rushpoll.service" "$EX/rushpoll.timer" "$WORK/"
    out=$(cd "$WORK" && systemd-analyze verify --man=no ./rushpoll.timer ./rushpoll.service 2>&1 |
        grep -v -e 'Failed to add dependency' -e 'not found' -e 'ExecStart=.*is not executable' -e 'Command .* is not executable' -e '^$')
    [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi

# The installed examples run the installed board as cron and systemd run
# them: no terminal, only the variables they set (env -i), at 02:30.
FAKETIME=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$FAKETIME" ] || { echo "libfaketime is not installed"; exit 77; }
here_paths() {
    sed -e "s|/srv/bbs|$WORK/board|g" -e "s|/var/log/rushpoll|$WORK/logs|g" \
        -e "s|/opt/rp/bin|$WORK/root/opt/rp/bin|g"
}
night_run() { # NAME PATH-VALUE VARIABLES... -- COMMAND
    name=$1 path=$2
    shift 2
    sh "$EX/board/make-board.sh" "$WORK/board"
    mkdir -p "$WORK/logs"
    echo "$(date +%Y-%m-%d) 02:30:00" >"$WORK/board/clock"
    status=0
    # Under the sanitizers the program runs behind libfaketime too.
    set -- ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$@"
    env -i PATH="$path" HOME="$WORK" LOGNAME=bbs SHELL=/bin/sh LD_PRELOAD="$FAKETIME" \
        FAKETIME_TIMESTAMP_FILE="$WORK/board/clock" FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 \
        "$@" </dev/null >"$WORK/$name.out" 2>&1 || status=$?
    [ $status -eq 0 ] || fail "$name: exit $status: $(cat "$WORK/$name.out")"
    grep -q '^Run ended: ' "$WORK/$name.out" || fail "$name: no report: $(cat "$WORK/$name.out")"
}
# cron: its variable lines, then the command after the five time fields,
# through /bin/sh with cron's PATH.
cron_vars=$(grep -E '^[A-Z_]+=' "$EX/rushpoll.cron" | here_paths)
cron_cmd=$(grep -E '^[0-9*]' "$EX/rushpoll.cron" | cut -d' ' -f6- | here_paths)
# shellcheck disable=SC2086
night_run cron /usr/bin:/bin $cron_vars /bin/sh -c "$cron_cmd"
grep -q 'Run ended: ' "$WORK/board/rushpoll.log" || fail "cron: nothing in RUSHPOLL_LOG"
# systemd: the unit's Environment= lines and ExecStart=, no shell, and the
# PATH systemd gives a service.
unit_vars=$(sed -n 's/^Environment=//p' "$EX/rushpoll.service" | here_paths)
unit_cmd=$(sed -n 's/^ExecStart=//p' "$EX/rushpoll.service" | here_paths)
# shellcheck disable=SC2086
night_run systemd /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin $unit_vars $unit_cmd
grep -q 'Run ended: ' "$WORK/logs/rushpoll.log" || fail "systemd: nothing in RUSHPOLL_LOG"

# The crontab lines of the README and of the man page, the same way, with
# the program where this test installed it.
doc_paths() {
    here_paths | sed "s|/usr/local/bin/rushpoll|$WORK/root/opt/rp/bin/rushpoll|g"
}
readme_cmd=$(grep -E '^    [0-9*]+ [0-9*]+ [*] [*] [*] ' "$SRC/README.md" | head -n 1 |
    sed 's/^ *//' | tr -s ' ' | cut -d' ' -f6- | doc_paths)
[ -n "$readme_cmd" ] || fail "no crontab line in the README"
night_run readme-cron /usr/bin:/bin /bin/sh -c "$readme_cmd"
man_block=$(sed -n '/^\.SH EXAMPLES/,/^\.EE/p' "$SRC/doc/rushpoll.1")
man_vars=$(printf '%s\n' "$man_block" | grep -E '^[A-Z_]+=' | doc_paths)
man_cmd=$(printf '%s\n' "$man_block" | grep -E '^[0-9*]+ [0-9*]+ ' | cut -d' ' -f6- | doc_paths)
[ -n "$man_cmd" ] || fail "no crontab line in the man page's EXAMPLES"
# shellcheck disable=SC2086
night_run man-cron /usr/bin:/bin $man_vars /bin/sh -c "$man_cmd"

make -s -C "$SRC" uninstall DESTDIR="$WORK/root" PREFIX=/opt/rp >/dev/null 2>&1 || fail "make uninstall"
[ ! -e "$WORK/root/opt/rp/bin/rushpoll" ] && [ ! -e "$WORK/root/opt/rp/share/man/man1/rushpoll.1" ] &&
    [ ! -e "$WORK/root/opt/rp/share/doc/rushpoll" ] || fail "uninstall left files"
echo "ok"
