#!/bin/sh
# Runs every fuzzer of the build briefly: run-fuzz.sh BUILD_DIR SECONDS. Each
# starts from the seeds kept in the repository (fuzz/corpus/<target>/, read
# only) and writes what it finds beside the build (BUILD_DIR/corpus/).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-20}
status=0
for f in "$build"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="$build/corpus/$name"
    seeds="$here/corpus/${name#fuzz_}"
    mkdir -p "$corpus"
    echo "== $name ($seconds s)"
    if ! "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/$name-" "$corpus" "$seeds" \
        >"$build/$name.log" 2>&1; then
        tail -40 "$build/$name.log"
        status=1
    fi
done
exit $status
