#!/usr/bin/env bash
# The toolkit's own windows in the dark theme next to the skin, opened as a user opens them:
# dark_dialogs_e2e_test.sh KAVRIN FIXTURES [SHOT_DIR]
# A message box (Defog without a clip), the view's popup menu (Shift+F10), and, on the demo
# card, the snapshot's save and print dialogs: each is dark (mean brightness of the window),
# and not an empty black area (its texts and frames vary it). SHOT_DIR keeps the message box
# and the save dialog as dark-message-box.png and dark-save-dialog.png.
set -uo pipefail
kavrin=$(realpath "$1")
fixtures=$(realpath "$2")
shot_dir=${3:+$(realpath "$3")}

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_dark_dialogs empty
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }
unset KAVRIN_MESSAGE_BOXES  # real message boxes
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

start_private_x
shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
windows() { xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null | sort; }
# The id of a shown window of the viewer, at least 150 x 60, not among the ids in $1.
new_window() {
  local w
  for _ in $(seq 100); do
    for w in $(comm -13 <(echo "$1") <(windows)); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" -ge 150 ] && [ "$HEIGHT" -ge 60 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
# "MEAN SPREAD" of a window's area on screen (0..1), once its content has settled.
brightness() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  sleep 0.7
  shot "$2"
  convert "$work/$2.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/$2.crop.png"
  convert "$work/$2.crop.png" -colorspace gray -format "%[fx:mean] %[fx:standard_deviation]" info:
}
expect_dark() {  # window, name, description
  local mean spread
  read -r mean spread <<<"$(brightness "$1" "$2")"
  awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m < 0.3 && (m > 0.04 || s > 0.03)) }' ||
    fail "$3: not a dark window (mean $mean, spread $spread)"
  echo "$3: mean $mean, spread $spread"
}
close_with() {  # window, keys
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key "$@"
  for _ in $(seq 50); do
    xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  fail "window $w stays after $*"
}

cd "$work" || fail "no work folder"  # where the save dialog starts
start_viewer 30 "$kavrin" "$work/empty"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y

# Defog without a clip: the message box.
before=$(windows)
xdotool mousemove $((wx + 258)) $((wy + 431)) click 1
box=$(new_window "$before") || fail "no message box from Defog"
expect_dark "$box" box "message box"
[ -n "$shot_dir" ] && cp "$work/box.crop.png" "$shot_dir/dark-message-box.png"
close_with "$box" Return

# The view's menu opens at the pointer: below and right of it, dark now, unlike before.
xdotool mousemove $((wx + 300)) $((wy + 120))
sleep 0.3
shot no_menu
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" shift+F10
sleep 0.8
shot menu
area="200x120+$((wx + 310))+$((wy + 130))"
convert "$work/no_menu.png" -crop "$area" +repage "$work/no_menu.crop.png"
convert "$work/menu.png" -crop "$area" +repage "$work/menu.crop.png"
changed=$(compare -metric AE -fuzz 5% "$work/no_menu.crop.png" "$work/menu.crop.png" null: 2>&1 | cut -d' ' -f1)
[ "$changed" -gt 2000 ] || fail "no menu at the pointer ($changed pixels changed)"
mean=$(convert "$work/menu.crop.png" -colorspace gray -format "%[fx:mean]" info:)
awk -v m="$mean" 'BEGIN { exit !(m < 0.3) }' || fail "the menu is not dark (mean $mean)"
echo "menu: mean $mean"
xdotool key Escape
sleep 0.5

# A clip for the snapshot: the demo card handed over by a second start.
demo_card "$fixtures" "$work/card" || fail "no demo card"
timeout 20 "$kavrin" "$work/card" >/dev/null 2>"$work/second.err" || fail "the second start failed"
sleep 3
for entry in save print; do
  before=$(windows)
  xdotool mousemove $((wx + 214)) $((wy + 431)) click 1
  sleep 0.7
  [ "$entry" = save ] && xdotool key Down Return || xdotool key Down Down Return
  dialog=$(new_window "$before") || fail "no $entry dialog"
  expect_dark "$dialog" "$entry" "$entry dialog"
  [ -n "$shot_dir" ] && [ "$entry" = save ] && cp "$work/save.crop.png" "$shot_dir/dark-save-dialog.png"
  close_with "$dialog" Escape
done
kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo PASS
