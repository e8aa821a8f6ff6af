#!/usr/bin/env bash
# The screen saver is held off only while a clip plays: screen_saver_e2e_test.sh KAVRIN
#   FIXTURES PROBE. With a 15 s screen-saver timeout the saver never starts while the demo
# card's first clip plays, and starts once the clip is paused and nobody touches the screen.
set -uo pipefail
kavrin=$1
fixtures=$2
probe=$3

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_screen_saver
unset DBUS_SESSION_BUS_ADDRESS
command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }

demo_card "$fixtures" "$work/card" || fail "no demo card"
start_private_x
"$probe" >/dev/null || { echo "no screen-saver extension"; exit 77; }
"$probe" hold 15 &
started+=($!)
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
state() { "$probe" | cut -d' ' -f1; }

# Playing: 20 s without input, longer than the timeout, and the saver stays off.
for _ in $(seq 40); do
  [ "$(state)" = on ] && fail "the screen saver started while a clip plays"
  kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
  sleep 0.5
done
# Paused: the saver starts after 15 s without input.
xdotool mousemove $((wx + 616)) $((wy + 431)) click 1 mousemove $((wx + 616)) $((wy + 300))
on=0
for _ in $(seq 60); do
  [ "$(state)" = on ] && { on=1; break; }
  sleep 0.5
done
[ "$on" = 1 ] || fail "the screen saver did not start while paused: $("$probe")"
echo PASS
