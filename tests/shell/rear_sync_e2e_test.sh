#!/usr/bin/env bash
# The rear camera's offset nudged while a clip plays: rear_sync_e2e_test.sh KAVRIN FIXTURES
# "]" three times stores +0.3 s and shows it over the pictures for two seconds; Shift+"]" adds
# a second; "\" sets it back to 0; the view's context menu (Shift+F10) nudges it too.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_rear_sync
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

demo_card "$fixtures" "$work/card" || fail "no demo card"
start_private_x
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y

settings="$work/config/Ardentia/registry.txt"
stored() { sed -n 's/^RearCamSync=//p' "$settings" 2>/dev/null; }
# Text colour of the offset over the top left of each picture.
overlay_pixels() {
  import -window root "$work/now.png" 2>/dev/null || fail "no screenshot"
  convert "$work/now.png" -crop "300x50+$((wx + 10 + $1))+$((wy + 30))" +repage -fuzz 8% \
    -fill black +opaque "#FFE14D" -fill white -opaque "#FFE14D" -colorspace gray \
    -format "%[fx:round(mean*w*h)]" info:
}
wait_until() {  # tries (× 0.2 s), then a shell test
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    eval "$@" && return 0
    sleep 0.2
  done
  return 1
}

# Playing: both pictures move before anything is pressed.
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null
[ "$(overlay_pixels 0)" -lt 20 ] || fail "an offset shows before any key"
xdotool key --window "$window" bracketright bracketright bracketright
pressed=$(date +%s%N)
wait_until 25 '[ "$(stored)" = "0.3" ]' || fail "stored offset '$(stored)', expected 0.3"
wait_until 10 '[ "$(overlay_pixels 0)" -gt 100 ] && [ "$(overlay_pixels 614)" -gt 100 ]' ||
  fail "the new offset does not show over both pictures"
# Still there in a picture taken (and finished) within 1.5 s of the keys; gone after two.
n=$(overlay_pixels 0)
if [ $(( ($(date +%s%N) - pressed) / 1000000 )) -lt 1500 ]; then
  [ "$n" -gt 100 ] || fail "the offset went away within 1.5 s"
fi
wait_until 15 '[ "$(overlay_pixels 0)" -lt 20 ]' || fail "the offset still shows after two seconds"

xdotool key --window "$window" shift+bracketright
wait_until 25 '[ "$(stored)" = "1.3" ]' || fail "Shift+] stored '$(stored)', expected 1.3"
xdotool key --window "$window" bracketleft
wait_until 25 '[ "$(stored)" = "1.2" ]' || fail "[ stored '$(stored)', expected 1.2"
xdotool key --window "$window" backslash
wait_until 25 '[ "$(stored)" = "0.0" ]' || fail "\\ stored '$(stored)', expected 0.0"

# The context menu's first entry: 0.1 s later.
xdotool key --window "$window" shift+F10
sleep 0.7
xdotool key Down Return
wait_until 25 '[ "$(stored)" = "0.1" ]' || fail "the menu stored '$(stored)', expected 0.1"
kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo PASS
