#!/bin/sh
# Runs a test script: run_script.sh SCRIPT ARGS... Its exit code 77 (a tool
# it needs is missing) is a skip, or a failure where the tools are promised
# (RUSHPOLL_TESTS_REQUIRE_TOOLS=1, as make test, make check and .ci/run set
# it once scripts/need-packages.sh has installed them).
sh "$@"
status=$?
if [ $status -eq 77 ] && [ "${RUSHPOLL_TESTS_REQUIRE_TOOLS:-0}" = 1 ]; then
    echo "run_script.sh: a tool this test needs is missing, and the tools are required" \
        "(RUSHPOLL_TESTS_REQUIRE_TOOLS=1)" >&2
    exit 1
fi
exit $status
