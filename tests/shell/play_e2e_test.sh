#!/usr/bin/env bash
# The viewer on a generated demo card under its own X server: play_e2e_test.sh KAVRIN FIXTURES
# Starting with the card's folder scans it and plays the first clip on both panes; Space in the
# main window pauses and resumes; the sensor, playlist and map windows dock below the window.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_play
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

demo_card "$fixtures" "$work/card" || fail "no demo card"

start_private_x
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y wh=$HEIGHT
sleep 4

# Inner parts of the two panes, in screen coordinates.
front="500x250+$((wx + 56))+$((wy + 82))"
rear="500x250+$((wx + 670))+$((wy + 82))"
shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
mean() { convert "$work/$1.png" -crop "$2" +repage -colorspace gray -format "%[fx:mean]" info:; }
differs() {  # pixels that differ between two shots inside a region
  convert "$work/$1.png" -crop "$3" +repage "$work/a.png"
  convert "$work/$2.png" -crop "$3" +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1
}
lit() { awk -v m="$1" 'BEGIN { exit !(m > 0.15) }'; }

shot playing1
sleep 1
shot playing2
lit "$(mean playing1 "$front")" || fail "front pane is dark: $(mean playing1 "$front")"
lit "$(mean playing1 "$rear")" || fail "rear pane is dark: $(mean playing1 "$rear")"
[ "$(differs playing1 playing2 "$front")" -gt 0 ] || fail "front picture does not move"
[ "$(differs playing1 playing2 "$rear")" -gt 0 ] || fail "rear picture does not move"

# Docked windows: three windows of the program whose top is the main window's bottom.
docked=0
for w in $(xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$Y" -eq $((wy + wh)) ] && [ "$HEIGHT" -gt 50 ] && docked=$((docked + 1))
done
[ "$docked" -eq 3 ] || fail "$docked windows docked below the main window, expected 3"

# Space released in the main window pauses; the pictures stand still.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" space
sleep 1
shot paused1
sleep 1
shot paused2
[ "$(differs paused1 paused2 "$front")" -eq 0 ] || fail "front picture moves while paused"
[ "$(differs paused1 paused2 "$rear")" -eq 0 ] || fail "rear picture moves while paused"
xdotool key --window "$window" space
sleep 1.5
shot resumed
[ "$(differs paused2 resumed "$front")" -gt 0 ] || fail "Space did not resume"

# A double click on the front pane makes it cover the screen; Escape brings the window back
# with its docked windows.
wx0=$wx wy0=$wy ww0=$WIDTH
eval "$(xdotool getwindowgeometry --shell "$window")"
ww0=$WIDTH wh0=$HEIGHT
xdotool mousemove $((wx0 + 300)) $((wy0 + 200)) click --repeat 2 --delay 80 1
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 1600 ] && [ "$HEIGHT" -eq 900 ] || fail "full screen is ${WIDTH}x$HEIGHT"
# The window's shape and the picture cover the whole screen, every quarter of it.
shape=$(xwininfo -shape -id "$window" | sed -n '/Window shape extents/s/.*extents: *//p')
[ -z "$shape" ] || [ "$shape" = "1600x900+0+0" ] || fail "full-screen window shaped to $shape"
shot fullscreen
for quarter in 800x450+0+0 800x450+800+0 800x450+0+450 800x450+800+450; do
  lit "$(mean fullscreen "$quarter")" || fail "full-screen quarter $quarter is dark"
done
# The pointer at the bottom of the screen brings up the control bar there.
bar_shown() {
  for w in $(xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
    [ "$w" = "$window" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ $((Y + HEIGHT)) -eq 900 ] && [ "$WIDTH" -gt 300 ] && [ "$HEIGHT" -lt 200 ] && return 0
  done
  return 1
}
bar_shown && fail "the control bar shows before the pointer reaches the bottom"
xdotool mousemove 800 870 sleep 0.2 mousemove 805 880
for _ in $(seq 30); do bar_shown && break; sleep 0.1; done
bar_shown || fail "no control bar with the pointer at the bottom of the full-screen pane"
shot fullscreen_bar
xdotool mousemove 800 300
xdotool key Escape
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "$wx0,$wy0,$ww0,$wh0" ] || fail "window not restored: $X,$Y,$WIDTH,$HEIGHT"
docked=0
for w in $(xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$Y" -eq $((wy0 + wh0)) ] && [ "$HEIGHT" -gt 50 ] && docked=$((docked + 1))
done
[ "$docked" -eq 3 ] || fail "$docked docked windows after full screen, expected 3"

# The title bar's close button ends the program, which keeps volume and speed.
xdotool mousemove $((wx0 + ww0 - 28)) $((wy0 + 16)) click 1
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the close button did not end the program"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit status $code"
grep -qx 'Volume=dword:64' "$work"/config/Ardentia/registry.txt || fail "volume not stored"
grep -qx 'Speed=dword:3' "$work"/config/Ardentia/registry.txt || fail "speed not stored"
echo "screenshots: $work/playing1.png $work/fullscreen.png $work/fullscreen_bar.png"
echo PASS
