#!/usr/bin/env bash
# Clicks as fast as a hurried user: click_storm_e2e_test.sh KAVRIN FIXTURES [ROUNDS]
# On the demo card (clips with GPS, the map shown) Stop, Play, Next and Previous are clicked
# 30-100 ms apart. The viewer must live through it, and after a last Stop no player thread
# and no sound device may remain: the thread count is back where it was before.
set -uo pipefail
kavrin=$1
fixtures=$2
rounds=${3:-200}

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_click_storm
command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }

demo_card "$fixtures" "$work/card" || fail "no demo card"

start_private_x
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y

# Transport buttons of the bottom panel, relative to the main window.
declare -A button=([stop]="516 431" [previous]="564 431" [play]="616 431" [next]="668 431")
names=(stop play next previous)
press() {  # a click without xdotool's own pause between press and release
  local at=(${button[$1]})
  xdotool mousemove $((wx + at[0])) $((wy + at[1])) mousedown 1
  sleep 0.02
  xdotool mouseup 1
}
# Threads of players (demux, decoding, display pacing) and sound devices.
player_threads() { grep -cE '^(refresh_tick|video_decode|demux)' /proc/"$pid"/task/*/comm 2>/dev/null | awk -F: '{ n += $2 } END { print n + 0 }'; }
audio_threads() { grep -c '^SDLAudio' /proc/"$pid"/task/*/comm 2>/dev/null | awk -F: '{ n += $2 } END { print n + 0 }'; }
threads() { ls /proc/"$pid"/task | wc -l; }
# Waits up to 15 s for a condition; the viewer closes players asynchronously.
settle() { for _ in $(seq 150); do eval "$1" && return 0; kill -0 "$pid" 2>/dev/null || return 1; sleep 0.1; done; return 1; }

sleep 4  # the first clip plays, the map page is up
press stop
settle '[ "$(player_threads)" -eq 0 ] && [ "$(audio_threads)" -eq 0 ]' ||
  fail "Stop left $(player_threads) player and $(audio_threads) sound threads"
sleep 1
idle=$(threads)
press play
settle '[ "$(player_threads)" -gt 0 ]' || fail "Play did not start a clip"

RANDOM=17
for i in $(seq "$rounds"); do
  press "${names[RANDOM % 4]}"
  sleep "0.0$((3 + RANDOM % 8))"  # 30 to 100 ms until the next click
  kill -0 "$pid" 2>/dev/null || fail "the viewer died in round $i"
done
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the viewer died after the clicks"
press stop
settle '[ "$(player_threads)" -eq 0 ] && [ "$(audio_threads)" -eq 0 ]' ||
  fail "after Stop $(player_threads) player threads and $(audio_threads) sound threads remain"
settle '[ "$(threads)" -le "$idle" ]' || fail "$(threads) threads after Stop, $idle before"
grep -q 'already opened' "$work/kavrin.err" && fail "a second sound device was asked for"

# Still usable: Play starts the selected clip again.
press play
settle '[ "$(player_threads)" -gt 0 ] && [ "$(audio_threads)" -eq 1 ]' || fail "Play after the storm"
echo PASS
