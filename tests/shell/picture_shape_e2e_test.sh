#!/usr/bin/env bash
# The pictures' shape, driven as a user does: picture_shape_e2e_test.sh KAVRIN FIXTURES
# A 4:3 clip without GPS plays in 16:9 panes. Stretched (the default) it fills them; the view's
# menu (Shift+F10, "Keep the picture's shape") puts it between black bars at the sides, in both
# panes, also while paused; the choice is stored and holds after a restart; turned off the
# pictures fill the panes again. Without GPS the speed read-out shows "---", never "0".
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_picture_shape card/NORMAL card/EVENT
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

# A minute at 30 pictures a second, so that it plays through the whole test.
"$fixtures" clip "$work/card/NORMAL/2024_0101_100000_NOR_0001.AVI" --frames 1800 --size 320x240 \
  --no-gps || fail "no clip"
settings="$work/config/Ardentia/registry.txt"
stored() { sed -n 's/^KeepPictureShape=dword://p' "$settings" 2>/dev/null; }

start_private_x
shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
# Columns of a pane (608 x 342, at $1 in the window) that are black from top to bottom: the
# bars. A 4:3 picture kept in its shape leaves 2 x 76 of them.
black_columns() {
  convert "$work/$2.png" -crop "608x342+$((wx + $1))+$((wy + 32))" +repage -colorspace gray \
    -scale '608x1!' txt:- | awk -F'[(),]' 'NR > 1 && $3 + 0 < 6 { n++ } END { print n + 0 }'
}
# Both panes' bars in one screenshot: "FRONT REAR".
bars() { echo "$(black_columns 6 "$1") $(black_columns 620 "$1")"; }
wait_bars() {  # test over $front and $rear, description
  for _ in $(seq 50); do
    shot now
    read -r front rear <<<"$(bars now)"
    if eval "$1"; then
      # Kept for a look: shape-1.png, shape-2.png, ...
      step=$((${step:-0} + 1))
      cp "$work/now.png" "$work/shape-$step.png"
      echo "$2: black columns front $front, rear $rear"
      return 0
    fi
    sleep 0.1
  done
  fail "$2: black columns front $front, rear $rear"
}
stretched='[ "$front" -lt 4 ] && [ "$rear" -lt 4 ]'
kept='[ "$front" -ge 146 ] && [ "$front" -le 158 ] && [ "$rear" -ge 146 ] && [ "$rear" -le 158 ]'
# No GPS: the read-out's accent pixels form dashes (a few rows), not a digit. Asked once the
# clip has played past its first seconds, whose fixes (empty ones) the view has then read.
expect_no_speed() {
  local readout rw rh
  readout=$(convert "$work/now.png" -crop "100x30+$((wx + 25))+$((wy + 417))" +repage -fuzz 15% \
    -fill white -opaque "#8DECFF" -fill black +opaque white -format "%@" info:)
  IFS='x+' read -r rw rh _ _ <<<"$readout"
  [ "$rw" -ge 12 ] && [ "$rh" -le 5 ] || fail "$1: the speed read-out is not dashes: ${rw}x$rh"
}
toggle_shape() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --window "$window" shift+F10
  sleep 0.7
  # After the five rear camera entries.
  xdotool key Down Down Down Down Down Down Return
}
start() {
  start_viewer 30 "$kavrin" "$work/card"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y
  # Playing: the middle of the front pane shows the picture.
  for _ in $(seq 100); do
    shot now
    [ "$(convert "$work/now.png" -crop "100x200+$((wx + 260))+$((wy + 100))" +repage \
      -colorspace gray -format "%[fx:mean>0.1]" info:)" = 1 ] && return 0
    sleep 0.1
  done
  fail "the clip does not play"
}

start
wait_bars "$stretched" "stretched by default"
[ -z "$(stored)" ] || fail "a shape stored before any choice: '$(stored)'"

toggle_shape
wait_bars "$kept" "shape kept"
[ "$(stored)" = 1 ] || fail "stored '$(stored)', expected 1"
# Paused, the picture stays in its shape; the menu turns it back to stretched at once.
sleep 2.5  # two ticks of the read-outs past the clip's first second
xdotool key --window "$window" space
sleep 0.5
wait_bars "$kept" "shape kept while paused"
expect_no_speed "after 3 s"

kill "$pid"
wait "$pid" 2>/dev/null
pid=""
start
wait_bars "$kept" "shape kept after a restart"
toggle_shape
wait_bars "$stretched" "stretched again"
[ "$(stored)" = 0 ] || fail "stored '$(stored)', expected 0"
expect_no_speed "after the restart"
kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo PASS
