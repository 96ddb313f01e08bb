#!/bin/sh
# Runs every benchmark of the build: run-bench.sh BUILD_DIR
set -eu
build=$1
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
