#!/usr/bin/env bash
# End-to-end on Windows (Wine on a virtual X display): starts Velmora.exe, clicks
# "Öffnen", types a picture's path into the system open dialog, clicks "Speichern",
# types a frame name with a non-ASCII capital into the save dialog, checks the frame
# against velmora-convert.exe's for the picture, closes the window and checks exit code 0.
# With --start the picture is named on the command line instead (a relative, non-ASCII
# name, from the picture's folder), the open dialog is not used and the frame's name is plain.
#   e2e_wine.sh [--start] VELMORA_EXE CONVERT_EXE WHERE_EXE TESTDATA [SCREENSHOT.png]
# Click places come from the windows themselves (velmora_win32_where), since Wine draws
# the frames; every wait is on a condition and bounded.
set -euo pipefail

start_with_picture=0
if [ "${1:-}" = --start ]; then start_with_picture=1; shift; fi
velmora=$(realpath "$1")
convert=$(realpath "$2")
where=$(realpath "$3")
testdata=$(realpath "$4")
screenshot=${5:-}

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  [ -d "$work/frames" ] && ls -b "$work/frames" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "${TMPDIR:-/tmp}/velmora-e2e-wine-failure.png" 2>/dev/null &&
    echo "e2e: screen saved in ${TMPDIR:-/tmp}/velmora-e2e-wine-failure.png" >&2
  exit 1
}

wait_for() {
  local what=$1; shift
  for _ in $(seq 1 150); do
    if "$@"; then return 0; fi
    sleep 0.2
  done
  fail "timed out waiting for $what"
}

# The display Wine's desktop already uses (scripts/test-windows makes one), or our own.
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "${DISPLAY#:}" >"$work/display"
else
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
fi
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
# Ü on a key of its own before Velmora.exe reads the keyboard: xdotool would otherwise
# give it a spare key just for the keystroke, and Wine can miss that change.
if xkbcomp -xkb "$DISPLAY" "$work/keymap.xkb" 2>/dev/null && ! grep -q Udiaeresis "$work/keymap.xkb"; then
  sed -i '/^xkb_symbols/a\    key <I120> { [ udiaeresis, Udiaeresis ] };' "$work/keymap.xkb"
  xkbcomp "$work/keymap.xkb" "$DISPLAY" 2>/dev/null || true
fi
export WINEDEBUG=-all LANG=C.UTF-8
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

mkdir -p "$work/pictures" "$work/frames"
name=testorig.jpg
((start_with_picture)) && name="Bild ü testorig.jpg"
cp "$testdata/jpeg/libjpeg-turbo/testorig.jpg" "$work/pictures/$name"
picture=$(winepath -w "$work/pictures/$name")
frames=$(winepath -w "$work/frames")

# "X Y WIDTH HEIGHT" of a window (and a control of it) on the screen, or nothing.
place() { wine "$where" "$@" 2>/dev/null | tr -d '\r'; }
shown() { [ -n "$(place "$@")" ]; }
gone() { [ -z "$(place "$@")" ]; }
click() {
  local x y w h
  read -r x y w h <<<"$(place "$@")"
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}

if ((start_with_picture)); then
  (cd "$work/pictures" && exec wine "$velmora" "$name") &
else
  (cd "$work" && exec wine "$velmora") &
fi
app_pid=$!
wait_for "the main window" shown Velmora Speichern

read -r x y w h <<<"$(place Velmora)"
read -r screen_width screen_height <<<"$(place --screen)"
[ "$x" = $(((screen_width - 176) / 2)) ] && [ "$y" = $(((screen_height - 280) / 2)) ] ||
  fail "window at $x,$y is not centred by the formula on a ${screen_width}x$screen_height screen"

if ! ((start_with_picture)); then
  click Velmora "Öffnen"
  wait_for "the open dialog" shown "Open existing file"
  sleep 0.5
  xdotool type --delay 20 "$picture"
  xdotool key Return
  wait_for "the open dialog to close" gone "Open existing file"
fi

click Velmora Speichern
wait_for "the save dialog" shown "Save file as"
sleep 0.5
# The name field (1148, cmb13) must read the whole name before Return; a keystroke Wine
# missed is typed again.
# Started with a picture, its name carried the non-ASCII letter: the frame's is plain.
frame_name="Übersicht"
((start_with_picture)) && frame_name="Start"
typed=""
for _ in 1 2 3; do
  xdotool key ctrl+a BackSpace
  xdotool type --delay 20 "$frames\\"
  if ((start_with_picture)); then
    xdotool type --delay 20 "$frame_name"
  else
    xdotool key shift+Udiaeresis
    sleep 0.2
    xdotool type --delay 20 "bersicht"
  fi
  for _ in $(seq 1 25); do
    typed=$(wine "$where" --text "Save file as" 1148 2>/dev/null | tr -d '\r')
    [ "$typed" = "$frames\\$frame_name" ] && break 2
    sleep 0.2
  done
done
[ "$typed" = "$frames\\$frame_name" ] || fail "the save dialog's name field reads \"$typed\""
xdotool key Return
wait_for "the save dialog to close" gone "Save file as"
frame="$work/frames/$frame_name.rgb565"
wait_for "the frame" test -f "$frame"

wine "$convert" "$picture" -o "$(winepath -w "$work/expected.rgb565")" || fail "the converter failed"
cmp -s "$frame" "$work/expected.rgb565" || fail "the window's frame differs from the converter's"

if [ -n "$screenshot" ]; then
  sleep 0.5
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$screenshot"
fi

xdotool key alt+F4
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "Velmora.exe ended with $status, not 0"
echo "e2e: frame of $name$( ((start_with_picture)) && echo " (named at start)") through the window equals the converter's; exit code 0"
