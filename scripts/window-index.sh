#!/bin/sh
# The index from each window-library function to the file that defines it,
# for doc/ARCHITECTURE.md (the library keeps one operation, or one small
# group, per file, and a file's name does not always say what is in it):
#   sh scripts/window-index.sh          prints the index (a Markdown table)
#   sh scripts/window-index.sh --write  puts it in doc/ARCHITECTURE.md
#                                       between its two index marks
# Every function declared at the start of a line in window/*.h is listed,
# with the window/*.cpp (or, for an inline one, the header) that defines it.
# tests/doc/window_index_test.cpp checks the map against the code.
set -eu
cd "$(dirname "$0")/.."

index() {
    # Headers first: their declarations; then the sources: their definitions.
    awk '
        FNR == 1 { header = FILENAME ~ /\.h$/ }
        /^[A-Za-z_]/ && /\(/ && !/^(extern|typedef|using|constexpr|struct|namespace|enum|class|template|static_assert)[ \t]/ {
            head = substr($0, 1, index($0, "(") - 1)
            sub(/[ \t]+$/, "", head)
            if (!match(head, /[A-Za-z_][A-Za-z0-9_]*$/)) next
            name = substr(head, RSTART)
            # In a header only an inline function is defined.
            defines = header ? $0 ~ /^inline[ \t]/ : $0 !~ /;[ \t]*$/
            if (header && !(name in decl)) decl[name] = FILENAME
            if (defines && (name in decl) && !(name in def)) def[name] = FILENAME
        }
        END {
            bad = 0
            for (name in decl) {
                if (!(name in def)) {
                    print "window-index.sh: no definition of " name " (" decl[name] ")" > "/dev/stderr"
                    bad = 1
                    continue
                }
                printf "| `%s` | `%s` | `%s` |\n", name, def[name], decl[name]
            }
            exit bad
        }
    ' window/*.h window/*.cpp | LC_ALL=C sort
}

table() {
    echo "| function | defined in | declared in |"
    echo "|---|---|---|"
    index
}

case "${1:-}" in
"") table ;;
--write)
    doc=doc/ARCHITECTURE.md
    grep -q '^<!-- window index begin -->$' "$doc" && grep -q '^<!-- window index end -->$' "$doc" ||
        { echo "window-index.sh: $doc lacks the index marks" >&2; exit 1; }
    table >"$doc.index"
    awk -v file="$doc.index" '
        /^<!-- window index begin -->$/ { print; while ((getline line < file) > 0) print line; skip = 1; next }
        /^<!-- window index end -->$/ { skip = 0 }
        !skip { print }
    ' "$doc" >"$doc.new"
    rm -f "$doc.index"
    mv "$doc.new" "$doc"
    ;;
*) echo "usage: $0 [--write]" >&2; exit 2 ;;
esac
