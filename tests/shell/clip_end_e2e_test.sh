#!/usr/bin/env bash
# The end of a clip under its own X server: clip_end_e2e_test.sh KAVRIN FIXTURES
# A folder of two short clips, the second without a rear camera: the first plays on both panes,
# the second on the front pane only, and after the last clip playback stops.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_clip_end card/NORMAL card/EVENT
fail() { echo "FAIL: $*"; echo "--- means: ${log:-}"; exit 1; }
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

# Two seconds each, at 30 frames per second.
"$fixtures" clip "$work/card/NORMAL/2024_0101_100000_NOR_0001.AVI" --frames 60 --size 320x180 \
  || fail "no first clip"
"$fixtures" clip "$work/card/NORMAL/2024_0101_100010_NOR_0001.AVI" --frames 60 --size 320x180 \
  --no-rear || fail "no second clip"

start_private_x
start_viewer 15 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
front="500x250+$((X + 56))+$((Y + 82))"
rear="500x250+$((X + 670))+$((Y + 82))"

# A few shots a second; each records whether the front and the rear pane show a picture.
log=""
end=$((SECONDS + 14))
i=0
while [ $SECONDS -lt $end ]; do
  import -window root "$work/shot.png" 2>/dev/null || continue
  f=$(convert "$work/shot.png" -crop "$front" +repage -colorspace gray -format "%[fx:mean>0.15]" info:)
  r=$(convert "$work/shot.png" -crop "$rear" +repage -colorspace gray -format "%[fx:mean>0.15]" info:)
  log="$log $f$r"
  [ $i -eq 0 ] || [ "$f$r" != "${last:-}" ] && cp "$work/shot.png" "$work/state$i.png"
  last="$f$r"
  i=$((i + 1))
  sleep 0.25
done
# Collapse repeats: the states in the order they were seen.
states=$(echo "$log" | tr ' ' '\n' | grep . | uniq | tr '\n' ' ')
case "$states" in
  *"11 10 00 ") ;;
  *) fail "states seen: $states (expected both panes, then the front only, then none)" ;;
esac
kill -0 "$pid" || fail "kavrin ended"
echo PASS
