#!/usr/bin/env bash
# The playlist by drives and the drive's route on the map, driven as a user does:
# drives_e2e_test.sh KAVRIN FIXTURES [SHOT_FILE]
# A right click on the list turns the drive view on (a header row per drive); a click on a
# header shows its figures under the list and its whole route coloured by speed; a click on
# the far end of the route opens the clip of that place; a double click on a header plays
# that drive from its first clip.
set -uo pipefail
kavrin=$1
fixtures=$2
shot_file=${3:-}

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_drives
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

demo_card "$fixtures" "$work/card" || fail "no demo card"

start_private_x
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y wh=$HEIGHT

shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
pixel() { convert "$work/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
# Pixels of a region in any of the route's speed colours.
route_pixels() {
  local total=0 n c
  for c in "#d7191c" "#f46d43" "#fdae61" "#fee08b" "#a6d96a" "#1a9641" "#2b83ba"; do
    n=$(convert "$work/$1.png" -crop "$2" +repage -fuzz 4% -fill black +opaque "$c" \
      -fill white -opaque "$c" -colorspace gray -format "%[fx:round(mean*w*h)]" info:)
    total=$((total + n))
  done
  echo "$total"
}
# Waits (up to $1 × 0.2 s) until `$2` (a shell test over a fresh screenshot "now") holds.
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    shot now
    eval "$@" && return 0
    sleep 0.2
  done
  return 1
}

# The docked windows below the main window, left to right: sensor, playlist, map.
docked=()
for w in $(xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$Y" -eq $((wy + wh)) ] && [ "$HEIGHT" -gt 50 ] && docked+=("$X:$Y:$WIDTH:$HEIGHT")
done
[ "${#docked[@]}" -eq 3 ] || fail "${#docked[@]} docked windows, expected 3"
mapfile -t docked < <(printf '%s\n' "${docked[@]}" | sort -t: -k1 -n)
IFS=: read -r px py pw ph <<<"${docked[1]}"
IFS=: read -r mx my mw mh <<<"${docked[2]}"
# The map inside its frame, without the attribution line at its foot.
map_region="$((mw - 20))x$((mh - 64))+$((mx + 10))+$((my + 30))"

# Rows of the list: 18 pixels apart below the column header.
row_y() { echo $((py + 40 + 18 * $1)); }
row_x=$((px + 20))
normal="srgb(48,38,44)" group="srgb(82,63,77)"

# The first clip plays; the playlist shows clips.
wait_for 100 '[ "$(pixel now $row_x "$(row_y 1)")" = "$normal" ]' || fail "no clip rows"

# Drive view on from the list's menu.
xdotool mousemove $((px + 200)) "$(row_y 3)" click 3
sleep 0.5
xdotool key Down Return
wait_for 50 '[ "$(pixel now $row_x "$(row_y 5)")" = "$group" ]' ||
  fail "no header row for the parking: $(pixel now $row_x "$(row_y 5)")"
[ "$(pixel now $row_x "$(row_y 1)")" != "$normal" ] || fail "the playing clip is not marked"

# Pause, so the map stays where the drive's route puts it.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" space
sleep 0.5
counts="330x16+$((px + 60))+$((py + ph - 26))"
shot before
convert "$work/before.png" -crop "$counts" +repage "$work/counts_before.png"

# A click on drive 1's header: its figures replace the counts, its route fills the map.
xdotool mousemove $((px + 200)) "$(row_y 0)" click 1
changed_counts() {
  convert "$work/now.png" -crop "$counts" +repage "$work/counts_now.png"
  [ "$(compare -metric AE "$work/counts_before.png" "$work/counts_now.png" null: 2>&1 | cut -d' ' -f1)" -gt 50 ]
}
wait_for 25 changed_counts || fail "the figures did not replace the counts line"
wait_for 50 '[ "$(route_pixels now "$map_region")" -gt 150 ]' ||
  fail "no coloured route on the map: $(route_pixels now "$map_region") pixels"
[ -n "$shot_file" ] && cp "$work/now.png" "$shot_file"

# The far (southern) end of the route belongs to the last clip of the drive. The legend shows
# the same colours as bars side by side: rows where three colours run 12 pixels or more are
# the legend's, and left out.
convert "$work/now.png" -crop "$map_region" +repage "$work/map.png"
far=$(for c in "#d7191c" "#f46d43" "#fdae61" "#fee08b" "#a6d96a" "#1a9641" "#2b83ba"; do
  convert "$work/map.png" -fuzz 4% -fill black +opaque "$c" -fill white -opaque "$c" txt:- |
    awk -F'[,: ]+' -v c="$c" '/#FFFFFF/ { print $1, $2, c }'
done | awk '
  { n[$2 " " $3]++; px[NR] = $1; py[NR] = $2 }
  END {
    top = 1e9; bottom = -1e9
    for (k in n) if (n[k] >= 12) { split(k, a, " "); wide[a[1]]++ }
    for (y in wide) if (wide[y] >= 3) { if (y + 0 < top) top = y + 0; if (y + 0 > bottom) bottom = y + 0 }
    best = -1
    for (i = 1; i <= NR; i++)
      if ((py[i] < top - 4 || py[i] > bottom + 4) && py[i] > best) { best = py[i]; bx = px[i] }
    if (best >= 0) print best, bx
  }')
[ -n "$far" ] || fail "no route pixel found"
read -r fy fx <<<"$far"
xdotool mousemove $((mx + 10 + fx)) $((my + 30 + fy - 3)) click 1
wait_for 50 '[ "$(pixel now $row_x "$(row_y 4)")" != "$normal" ] && [ "$(pixel now $row_x "$(row_y 1)")" = "$normal" ]' ||
  fail "a click on the route's end did not open the drive's last clip"

# A double click on the parking header plays its first clip.
xdotool mousemove $((px + 200)) "$(row_y 5)" click --repeat 2 --delay 80 1
wait_for 50 '[ "$(pixel now $row_x "$(row_y 6)")" != "$normal" ] && [ "$(pixel now $row_x "$(row_y 4)")" = "$normal" ]' ||
  fail "a double click on the parking header did not play its first clip"
kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo "PASS"
