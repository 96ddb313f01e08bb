#!/bin/sh
# Moves the tests into folders that say what they test, once, on a clean
# checkout (everything committed), from anywhere inside it:
#   sh scripts/move-tests.sh
# then build, run the tests and commit. Where the tests go:
#   tests/pc/machine/   memory, BIOS video and keyboard, ports, clock   (from tests/pc/)
#   tests/pc/face/      the terminal face and the transcript            (tests/terminal/, tests/pc/)
#   tests/pc/dos/       the DOS and C run-time services                 (from tests/pc/)
#   tests/pc/exec/      children, DOSBox, host paths                    (from tests/pc/)
#   tests/process/      the built program run against a board          (tests/scenario/)
#   tests/process/dosbox/  the same with DOS programs in real DOSBox    (tests/dosbox/)
#   tests/dos_programs/ the DOS programs of our own those runs use      (tests/dos/)
#   tests/install/      the man page, make install, installed runs      (tests/config/install_test.sh)
# It moves with git mv, fixes tests/CMakeLists.txt, the include lines, the
# paths the tests and scripts use, and every mention of the old paths in
# the repository's text files; then it runs clang-format on the C++ files it
# changed. It stops at the first thing it cannot do, before changing
# anything when it can tell.
set -eu
cd "$(git rev-parse --show-toplevel)"

fail() {
    echo "move-tests.sh: $*" >&2
    exit 1
}

[ -d tests/terminal ] && [ -d tests/scenario ] || fail "tests/terminal or tests/scenario missing: moved already?"
for d in tests/pc/machine tests/pc/face tests/pc/dos tests/pc/exec tests/process tests/dos_programs tests/install; do
    [ ! -e "$d" ] || fail "$d is there already"
done
git diff --quiet && git diff --cached --quiet || fail "commit or stash your changes first"

# The files of tests/pc/ by room: by name, as the rooms' own files are named.
room_of() {
    case $1 in
    bios_* | clock_* | memory_* | ports_* | cp437_* | machine_* | timer_* | host_interface_* | host_write_*) echo machine ;;
    transcript_* | face_* | term_* | terminfo_* | writer_* | keys_*) echo face ;;
    child_* | dos_exec_* | dosbox_* | host_path_* | shell_rc_* | run_signals_* | exec_* | path_walk_* | end_order_*) echo exec ;;
    dos_* | console_* | vformat_* | lock_* | find_* | rewrite_* | stream_*) echo dos ;;
    *) echo "" ;;
    esac
}
unknown=
for f in $(git ls-files tests/pc); do
    case $f in tests/pc/*/*) fail "$f: tests/pc has subfolders already" ;; esac
    [ -n "$(room_of "$(basename "$f")")" ] || unknown="$unknown $f"
done
[ -z "$unknown" ] || fail "which room do these belong to? $unknown (add them to room_of)"

# 1. The moves.
git mv tests/terminal tests/pc/face
for f in $(git ls-files tests/pc | grep -v '^tests/pc/face/'); do
    room=$(room_of "$(basename "$f")")
    mkdir -p "tests/pc/$room"
    git mv "$f" "tests/pc/$room/"
done
git mv tests/scenario tests/process
git mv tests/dosbox tests/process/dosbox
git mv tests/dos tests/dos_programs
mkdir -p tests/install
git mv tests/config/install_test.sh tests/install/install_test.sh

# 2. The suites and paths in tests/CMakeLists.txt; each edit must take.
edit() { # edit FILE SED-EXPRESSION EXPECTED-TEXT
    sed -i "$2" "$1"
    grep -qF -- "$3" "$1" || fail "$1: the edit '$2' did not take"
}
cm=tests/CMakeLists.txt
edit $cm 's|^rp_suite(pc \(.*\))$|rp_suite(pc/machine \1)\nrp_suite(pc/dos \1)\nrp_suite(pc/exec \1)|' 'rp_suite(pc/exec '
edit $cm 's|^rp_suite(terminal \(.*\))$|rp_suite(pc/face \1)|' 'rp_suite(pc/face '
edit $cm 's|^rp_suite(scenario |rp_suite(process |' 'rp_suite(process '
edit $cm 's|^rp_suite(dosbox |rp_suite(process/dosbox |' 'rp_suite(process/dosbox '
edit $cm 's|test_dosbox\b|test_process_dosbox|g' 'test_process_dosbox PRIVATE RP_DOS_DIR'
edit $cm 's|=dos/\([a-z0-9_]*\.asm\)|=dos_programs/\1|g' '=dos_programs/mdriver.asm'
edit $cm 's|terminal/probe/face_probe.cpp|pc/face/probe/face_probe.cpp|' 'pc/face/probe/face_probe.cpp'
edit $cm 's|${CMAKE_CURRENT_SOURCE_DIR}/terminal/|${CMAKE_CURRENT_SOURCE_DIR}/pc/face/|g' '${CMAKE_CURRENT_SOURCE_DIR}/pc/face/${script}.sh'
edit $cm 's|${CMAKE_CURRENT_SOURCE_DIR}/config/install_test.sh|${CMAKE_CURRENT_SOURCE_DIR}/install/install_test.sh|' 'install/install_test.sh'
if grep -nE '(^|[^_/])(terminal|scenario|dosbox)/|rp_suite\((pc|terminal|scenario|dosbox) |=dos/' $cm; then
    fail "$cm still names an old folder (above)"
fi

# 3. Include lines and the paths the tests and their scripts use.
for f in $(git ls-files tests | grep -E '\.(cpp|h|sh)$'); do
    sed -i -e 's|#include "scenario/board.h"|#include "process/board.h"|' \
        -e 's|#include "dosbox/dos_board.h"|#include "process/dosbox/dos_board.h"|' "$f"
done
for f in $(git ls-files tests/pc/exec | grep -E '\.(cpp|h)$'); do
    sed -i 's|#include "dos_fixture.h"|#include "tests/pc/dos/dos_fixture.h"|' "$f"
done
# The scripts one folder deeper than before find the sample board.
for f in $(git ls-files 'tests/pc/face/*.sh'); do
    sed -i 's|\$HERE/\.\./\.\./demo|$HERE/../../../demo|g' "$f"
done
edit tests/process/dosbox/dos_board.h 's|/tests/dos/|/tests/dos_programs/|g' '/tests/dos_programs/host_twin.sh'
edit tests/doc/guide_editor_tmux.sh 's|\$HERE/\.\./terminal/tmux_lib.sh|$HERE/../pc/face/tmux_lib.sh|' '../pc/face/tmux_lib.sh'

# 4. Every mention of the old paths in the repository's text files (docs,
# comments, the tests' own paths).
files=$(git grep -lI -E 'tests/(terminal|scenario|dosbox|dos)/|tests/config/install_test' -- . ':!scripts/move-tests.sh' || true)
for f in $files; do
    sed -i -e 's|tests/terminal/|tests/pc/face/|g' \
        -e 's|tests/scenario/|tests/process/|g' \
        -e 's|tests/dosbox/|tests/process/dosbox/|g' \
        -e 's|tests/dos/|tests/dos_programs/|g' \
        -e 's|tests/config/install_test\.sh|tests/install/install_test.sh|g' "$f"
done
if git grep -nI -E 'tests/(terminal|scenario|dosbox|dos)/|"(scenario|dosbox)/|tests/config/install_test' -- . ':!scripts/move-tests.sh'; then
    fail "old test paths are still named (above)"
fi

# 5. The C++ files touched, formatted (include order).
if command -v clang-format >/dev/null 2>&1; then
    git add -A tests
    changed=$(git diff --cached --name-only --diff-filter=AMR HEAD -- '*.cpp' '*.h')
    # shellcheck disable=SC2086
    [ -z "$changed" ] || clang-format -i $changed
fi
git add -A tests
git add -u
echo "move-tests.sh: moved; now build and run the tests, then commit:"
git status --short | sed -n '1,200p'
