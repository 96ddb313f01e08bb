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
cmp -s "$BIN" "$WORK/root/opt/rp/bin/rushpoll" || fail "installed program differs"
cmp -s "$PAGE" "$WORK/root/opt/rp/share/man/man1/rushpoll.1" || fail "no man page in share/man/man1"
[ "$("$WORK/root/opt/rp/bin/rushpoll" --version)" = "Rushpoll 1.43.5" ] || fail "installed program does not run"
make -s -C "$SRC" uninstall DESTDIR="$WORK/root" PREFIX=/opt/rp >/dev/null 2>&1 || fail "make uninstall"
[ ! -e "$WORK/root/opt/rp/bin/rushpoll" ] && [ ! -e "$WORK/root/opt/rp/share/man/man1/rushpoll.1" ] ||
    fail "uninstall left files"
echo "ok"
