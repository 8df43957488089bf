#!/usr/bin/env bash
# Runs a command on a virtual X display (the one given, or one of its own) with Wine drawing its
# windows' frames itself (no window manager: otherwise every hide or close waits 2 s).
#   with-display.sh COMMAND...
set -euo pipefail
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The display Wine's desktop already uses (scripts/test-windows makes one), or our own.
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "${DISPLAY#:}" >"$work/display"
else
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
fi
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "no X display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export WINEDEBUG=-all LANG=C.UTF-8  # under LANG=C a non-ASCII argument arrives mangled
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$@"
