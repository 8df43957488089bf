#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest. Now and then Wine ends a process at its start
# without a word; every program here says something when it fails (a test runner always
# prints), so a failure with no output at all is that, and the program is run once more.
#   wine-run.sh PROGRAM.exe ARGS...
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
    wine "$@" >"$work/out" 2>"$work/err"
}
run "$@"
status=$?
if ((status != 0)) && [ ! -s "$work/out" ] && [ ! -s "$work/err" ]; then
    echo "wine-run.sh: $1 ended at its start without output (exit status $status): run once more" >&2
    run "$@"
    status=$?
fi
cat "$work/out"
cat "$work/err" >&2
exit "$status"
