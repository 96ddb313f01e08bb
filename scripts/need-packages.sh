#!/bin/sh
# What `make` and `make check` need from Debian, and the install of what is
# missing:
#   need-packages.sh build   the program: a C++ compiler, cmake, make
#   need-packages.sh test    the tests besides
# As root (with apt-get) the missing packages are installed, and this says
# so; otherwise it names them and fails. RUSHPOLL_NO_INSTALL=1 never installs.
set -eu

build="cmake g++ make"
# The tests: GoogleTest; libvterm, a terminal emulator the screens are read
# back through; libtinfo (libncurses-dev), which the terminfo reader is
# checked against; faketime for the runs at a set time of day; tmux for the
# real-terminal tests and mosh for a terminal that repeats nothing; dosbox
# and nasm for the DOS programs of our own;
# strace for the kill and disk-full sweeps; mandoc and groff for the man
# page; zsh for the DOS shell's start-up files; locales for an 8-bit locale;
# python3-pyte, a second terminal emulator the notices are read back through.
test="$build libgtest-dev libgmock-dev libvterm-dev libncurses-dev faketime tmux mosh dosbox nasm strace mandoc groff-base zsh locales python3-pyte"

case "${1:-}" in
build) want=$build ;;
test) want=$test ;;
*) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=
if command -v dpkg-query >/dev/null 2>&1; then
    for p in $want; do
        installed "$p" || missing="$missing $p"
    done
fi
locale_missing=0
if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qi '^en_US\.iso88591$'; then
    locale_missing=1
fi
[ -n "$missing" ] || [ $locale_missing -eq 1 ] || exit 0

if [ "${RUSHPOLL_NO_INSTALL:-0}" != 1 ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    if [ -n "$missing" ]; then
        echo "make: installing what this machine lacks:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        # shellcheck disable=SC2086
        apt-get install -y -qq $missing >/dev/null
    fi
    if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qi '^en_US\.iso88591$'; then
        echo "make: making the locale en_US.ISO-8859-1 for the tests of character sets"
        localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
    fi
    exit 0
fi
if [ -n "$missing" ]; then
    echo "make: this machine lacks:$missing" >&2
    echo "  install them as root:  apt-get install$missing" >&2
    echo "  (or run the same make as root, which installs them)" >&2
fi
if [ $locale_missing -eq 1 ]; then
    echo "make: the tests need the locale en_US.ISO-8859-1:" >&2
    echo "  as root:  localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1" >&2
fi
exit 1
