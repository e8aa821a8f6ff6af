#!/usr/bin/env bash
# The player keys, the wheel and the keyboard help on a real window:
# player_keys_e2e_test.sh KAVRIN FIXTURES
# Each seek key moves the shown picture by its amount, measured by the engine's time of the
# front picture on screen (KAVRIN_STATE_FILE); M mutes, Ctrl+Up/Down and the wheel over the
# pictures change the volume, the wheel over the position slider seeks and a label above it
# shows the time under the pointer; F and F11 switch full
# screen; "?" and F1 open the help, Escape or another key close it (Escape in full screen
# closes only the help). A screenshot of the help is kept.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_player_keys card/NORMAL card/EVENT
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

# 100 s, so that a minute fits either way; 30 pictures a second, a key frame each second.
"$fixtures" clip "$work/card/NORMAL/2024_0517_174210_NOR_0001.AVI" \
  --frames 3000 --size 320x180 >/dev/null || fail "no clip"
export KAVRIN_STATE_FILE="$work/state"
start_private_x
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y

field() { sed -n "s/.*\\b$1=\\([-0-9.]*\\).*/\\1/p" "$work/state" 2>/dev/null; }
wait_until() {  # tries (× 0.1 s), then a shell test
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    eval "$@" && return 0
    sleep 0.1
  done
  return 1
}
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.0015 && d > -0.0015) }'; }
frame=$(awk 'BEGIN { printf "%.6f", 1 / 30 }')
key() { xdotool key --window "$window" "$@"; }

wait_until 200 'awk -v s="$(field shown)" "BEGIN { exit !(s > 1) }"' || fail "the clip does not play"
xdotool windowfocus --sync "$window" 2>/dev/null

# Playing, Right moves on by five seconds from where the picture was.
before=$(field shown)
key Right
wait_until 30 'awk -v s="$(field shown)" -v b="$before" "BEGIN { exit !(s >= b + 5 && s < b + 6.5) }"' ||
  fail "Right while playing: $before -> $(field shown)"

key space
wait_until 50 '[ "$(field paused)" = 1 ]' || fail "Space did not pause"
# The paused picture stands (the last one the decoder had in hand may still come up).
sleep 0.5
# key, then the shown time wanted, relative to the one before ("+5") or absolute ("=0").
expect_move() {
  local k=$1 want=$2 from to
  from=$(field shown)
  case $want in
    =*) to=${want#=} ;;
    *) to=$(awk -v a="$from" -v d="$want" 'BEGIN { printf "%.6f", a + d }') ;;
  esac
  key "$k"
  wait_until 50 'near "$(field shown)" "$to"' ||
    fail "$k from $from: shown $(field shown), expected $to"
  # It stays there: paused, nothing plays on.
  sleep 0.3
  near "$(field shown)" "$to" || fail "$k from $from: moved on to $(field shown)"
}
expect_move Home =0
expect_move Right +5
expect_move Right +5
expect_move Left -5
expect_move Up +60
expect_move Down -60
expect_move period "+$frame"
expect_move period "+$frame"
expect_move comma "-$frame"
expect_move comma "-$frame"
expect_move comma "-$frame"
expect_move Left =0
expect_move End "=$(awk -v f="$frame" 'BEGIN { printf "%.6f", 100 - f }')"
expect_move comma "-$frame"
expect_move Right "=$(awk -v f="$frame" 'BEGIN { printf "%.6f", 100 - f }')"
expect_move Home =0

# The pointer over the position slider shows the time under it in a small dark label above.
slider_x=$((wx + 400)) slider_y=$((wy + 393))
label_pixels() {  # pixels of the label's background just above the pointer
  import -window root "$work/now.png" 2>/dev/null || fail "no screenshot"
  convert "$work/now.png" -crop "60x30+$((slider_x - 30))+$((slider_y - 40))" +repage -fuzz 2% \
    -fill black +opaque "#121212" -fill white -opaque "#121212" -colorspace gray \
    -format "%[fx:round(mean*w*h)]" info:
}
xdotool mousemove "$((wx + 300))" "$((wy + 200))"
[ "$(label_pixels)" -lt 50 ] || fail "a label above the slider before the pointer is there"
xdotool mousemove "$((slider_x - 3))" "$slider_y" sleep 0.2 mousemove "$slider_x" "$slider_y"
wait_until 30 '[ "$(label_pixels)" -gt 300 ]' || fail "no time label over the slider"
cp "$work/now.png" "$work/slider_hover.png"

# The wheel over the position slider: ±5 s a notch.
from=$(field shown)
xdotool click 4
wait_until 50 'near "$(field shown)" 5' || fail "wheel up over the slider from $from: $(field shown)"
xdotool click 5
wait_until 50 'near "$(field shown)" 0' || fail "wheel down over the slider: $(field shown)"

# Volume: Ctrl+Up/Down and the wheel over a picture by one step; M mutes and unmutes.
volume=$(field volume)
key ctrl+Up
wait_until 30 '[ "$(field volume)" = $((volume + 8)) ]' || fail "Ctrl+Up: volume $(field volume)"
key ctrl+Down
wait_until 30 '[ "$(field volume)" = "$volume" ]' || fail "Ctrl+Down: volume $(field volume)"
xdotool mousemove $((wx + 300)) $((wy + 200)) click 4
wait_until 30 '[ "$(field volume)" = $((volume + 8)) ]' || fail "wheel up: volume $(field volume)"
xdotool click 5
wait_until 30 '[ "$(field volume)" = "$volume" ]' || fail "wheel down: volume $(field volume)"
key m
wait_until 30 '[ "$(field muted)" = 1 ]' || fail "M did not mute"
[ "$(field volume)" = "$volume" ] || fail "mute changed the volume to $(field volume)"
key m
wait_until 30 '[ "$(field muted)" = 0 ]' || fail "M did not bring the sound back"

# The help: open on "?", a dark panel in the middle of the window; Escape closes it.
help_dark() {
  import -window root "$work/now.png" 2>/dev/null || fail "no screenshot"
  convert "$work/now.png" -crop "200x100+$((wx + 620))+$((wy + 240))" +repage -colorspace gray \
    -format "%[fx:mean < 0.2 ? 1 : 0]" info:
}
[ "$(help_dark)" = 0 ] || fail "the middle of the window is dark before the help"
key question
wait_until 30 '[ "$(field help)" = 1 ]' || fail "? did not open the help"
wait_until 30 '[ "$(help_dark)" = 1 ]' || fail "the help does not show"
cp "$work/now.png" "$work/help.png"
key Escape
wait_until 30 '[ "$(field help)" = 0 ]' || fail "Escape did not close the help"
key F1
wait_until 30 '[ "$(field help)" = 1 ]' || fail "F1 did not open the help"
key x
wait_until 30 '[ "$(field help)" = 0 ]' || fail "another key did not close the help"
# Closing key, not a player key: the picture did not move.
near "$(field shown)" 0 || fail "the key that closed the help also acted: $(field shown)"

# Full screen, playing: F on, help there, Escape closes only the help, F11 back to the
# window and on again; the time read-out shows over the bottom left of the picture there.
readout_pixels() {  # pixels of the read-out's text colour in a region
  import -window root "$work/now.png" 2>/dev/null || fail "no screenshot"
  convert "$work/now.png" -crop "$1" +repage -fuzz 3% \
    -fill black +opaque "#F0F0F0" -fill white -opaque "#F0F0F0" -colorspace gray \
    -format "%[fx:round(mean*w*h)]" info:
}
# Paused, full screen draws the standing picture over the whole screen, not cut to the size
# the pane had on its way there (the bottom right stayed black).
lit() {  # mean brightness (0 … 1) of a region of a fresh screenshot
  import -window root "$work/now.png" 2>/dev/null || fail "no screenshot"
  convert "$work/now.png" -crop "$1" +repage -colorspace gray -format "%[fx:mean]" info:
}
[ "$(field paused)" = 1 ] || fail "not paused before full screen"
key f
wait_until 50 '[ "$(field fullscreen)" = 0 ]' || fail "F did not go full screen while paused"
wait_until 30 'awk -v m="$(lit 400x200+1150+650)" "BEGIN { exit !(m > 0.2) }"' ||
  fail "the paused picture does not fill the screen: bottom right at $(lit 400x200+1150+650)"
key f
wait_until 50 '[ "$(field fullscreen)" = 65535 ]' || fail "F did not leave full screen while paused"

key space
wait_until 50 '[ "$(field paused)" = 0 ]' || fail "Space did not play"
key f
wait_until 50 '[ "$(field fullscreen)" = 0 ]' || fail "F did not go full screen"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 1600 ] && [ "$HEIGHT" -eq 900 ] || fail "full screen is ${WIDTH}x$HEIGHT"
key question
wait_until 30 '[ "$(field help)" = 1 ]' || fail "no help in full screen"
import -window root "$work/help_fullscreen.png" 2>/dev/null
key Escape
wait_until 30 '[ "$(field help)" = 0 ]' || fail "Escape did not close the help in full screen"
sleep 0.5
[ "$(field fullscreen)" = 0 ] || fail "Escape closing the help also left full screen"
key F11
wait_until 50 '[ "$(field fullscreen)" = 65535 ]' || fail "F11 did not leave full screen"
key F11
wait_until 50 '[ "$(field fullscreen)" = 0 ]' || fail "F11 did not go full screen"
wait_until 50 '[ "$(readout_pixels 600x100+0+800)" -gt 200 ]' ||
  fail "no time read-out over the full-screen picture"
cp "$work/now.png" "$work/fullscreen_readout.png"
key Escape
wait_until 50 '[ "$(field fullscreen)" = 65535 ]' || fail "Escape did not leave full screen"
sleep 1
[ "$(readout_pixels "560x120+$((wx + 5))+$((wy + 220))")" -lt 20 ] ||
  fail "the full-screen read-out stays over the picture in the window"
kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo "screenshots: $work/help.png $work/help_fullscreen.png $work/slider_hover.png $work/fullscreen_readout.png"
echo PASS
