#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest. Now and then Wine ends a process at its start
# without a word; every program here says something when it fails (a test runner always
# prints), so a failure with no output at all is that, and the program is run again.
#   wine-run.sh PROGRAM.exe ARGS...
# What the program writes is all that reaches standard output and standard error, since
# tests compare it. The runner's own notice of a second run goes to WINE_RUN_LOG (default
# $TMPDIR/wine-run.log), which scripts/test-windows shows at its end.
# WINE_RUN_WINE names the Wine to run (default wine), so that a test can stand in for it.
set -uo pipefail
log=${WINE_RUN_LOG:-${TMPDIR:-/tmp}/wine-run.log}
wine=${WINE_RUN_WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
    "$wine" "$@" >"$work/out" 2>"$work/err"
}
run "$@"
status=$?
# At most two more runs: Wine ending the same program twice running is rare already.
for _ in 1 2; do
    ((status != 0)) && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] || break
    printf '%s: %s ended at its start without output (exit status %s): run once more\n' \
        "$(date -u +%FT%TZ)" "$*" "$status" >>"$log" 2>/dev/null || true
    run "$@"
    status=$?
done
cat "$work/out"
cat "$work/err" >&2
exit "$status"
