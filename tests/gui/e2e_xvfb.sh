#!/usr/bin/env bash
# End-to-end: starts the real window program on a virtual X display, clicks "Öffnen",
# types a picture's name into the open dialog, clicks "Speichern", types a frame name
# into the save dialog, and checks the frame against velmora-convert's for the picture.
# With --start the picture is named on the command line instead (a relative, non-ASCII
# name, from the picture's folder) and the open dialog is not used.
#   e2e_xvfb.sh [--start] VELMORA VELMORA_CONVERT TESTDATA [PICTURE] [SCREENSHOT.png]
# Every wait is on a condition (window mapped, dialog shown or gone, file written),
# bounded so that a failure ends the test instead of hanging it.
set -euo pipefail

start_with_picture=0
if [ "${1:-}" = --start ]; then start_with_picture=1; shift; fi
velmora=$(realpath "$1")
convert=$2
testdata=$3
picture=${4:-$testdata/jpeg/libjpeg-turbo/testorig.jpg}
screenshot=${5:-}

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "e2e: $*" >&2
  # What the screen showed, for whoever reads the failure.
  [ -n "${DISPLAY:-}" ] && import -window root "${TMPDIR:-/tmp}/velmora-e2e-failure.png" 2>/dev/null && echo "e2e: screen saved in ${TMPDIR:-/tmp}/velmora-e2e-failure.png" >&2
  exit 1
}

# Polls a command until it succeeds, up to about 30 seconds.
wait_for() {
  local what=$1; shift
  for _ in $(seq 1 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# A display of our own: Xvfb picks a free number and reports it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# The program runs in a folder of its own holding the picture, so that the dialogs start
# there and only plain names are typed: under load, Qt's name completer can swallow keys
# typed across the folders of a long path.
mkdir "$work/pictures"
if ((start_with_picture)); then
  name="Bild ä ${picture##*/}"
  cp "$picture" "$work/pictures/$name"
  picture="$work/pictures/$name"
  (cd "$work/pictures" && exec "$velmora" "$name") 2>"$work/velmora.log" &
else
  name=${picture##*/}
  cp "$picture" "$work/pictures/$name"
  picture="$work/pictures/$name"
  (cd "$work/pictures" && exec "$velmora") 2>"$work/velmora.log" &
fi
app_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velmora$' | head -n1) || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$window")"   # X, Y, WIDTH, HEIGHT
[ "$WIDTH" = 176 ] && [ "$HEIGHT" = 280 ] || fail "window is ${WIDTH}x${HEIGHT}, not 176x280"
[ "$X" = $(((1024 - 176) / 2)) ] && [ "$Y" = $(((768 - 280) / 2)) ] || fail "window at $X,$Y is not centred"

dialog_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Clicks the button at (bx, by) of the client area, types the path into the dialog
# that opens and confirms it.
use_dialog() {
  local bx=$1 by=$2 title=$3 path=$4 dialog
  # A click that lands while the previous dialog is still going away is taken by its
  # modality and lost (about one run in seven under load): with no dialog after a while the
  # button is clicked again (while a dialog is open the window takes no click, so a slow
  # first click cannot open a second dialog).
  for _ in 1 2 3 4; do
    xdotool mousemove --sync $((X + bx)) $((Y + by)) click 1
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) && break
  done
  [ -n "$dialog" ] || fail "no dialog \"$title\""
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 2 "$path"
  # Under load a Return can land while the name's completer pops up and be taken by
  # it; a dialog still open a few seconds later gets the Return again.
  for _ in $(seq 1 10); do
    xdotool key Return
    for _ in $(seq 1 30); do
      dialog_gone "$title" && return 0
      sleep 0.1
    done
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  done
  fail "the dialog \"$title\" did not close"
}

((start_with_picture)) || use_dialog 40 267 "Open existing file" "$name"
use_dialog 134 267 "Save file as" "frame"

frame_written() { [ "$(stat -c %s "$work/pictures/frame.rgb565" 2>/dev/null || echo 0)" = 105600 ]; }
wait_for "the frame file" frame_written
kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/velmora.log")"

"$convert" "$picture" -o "$work/expected.rgb565" || fail "velmora-convert failed"
cmp "$work/pictures/frame.rgb565" "$work/expected.rgb565" || fail "the window's frame differs from velmora-convert's"

if [ -n "$screenshot" ]; then
  import -window "$window" "$screenshot"
fi
echo "e2e: frame of $(basename "$picture")$( ((start_with_picture)) && echo " (named at start)") written by the window matches velmora-convert"
