#!/bin/sh
# Runs Rushpoll on a fresh copy of the sample board: run-demo.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
board="$build/demo-board"
rm -rf "$board"
mkdir -p "$board"
cp -R "$here/." "$board/"
rm -f "$board/run-demo.sh"
mkdir -p "$board/GT"
export GTPATH="$board/GT/"
export RUSHPOLL_DRIVE_C="$board"
echo "Sample board at $board (GTPATH=$GTPATH, drive C: = $board)"
status=0
"$build/rushpoll" "$@" || status=$?
echo "rushpoll ended with exit code $status"
