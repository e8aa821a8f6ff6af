#!/usr/bin/env bash
# The map window under a closing window: map_redraw_e2e_test.sh KAVRIN FIXTURES
# The defog window opened from the control bar, moved over the docked map but for its top
# rows, and closed by its own button: the map shows what it showed before, with no blank
# strip where the page was not painted again.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_map_redraw
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

demo_card "$fixtures" "$work/card" || fail "no demo card"

start_private_x
start_viewer 30 "$kavrin" "$work/card"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y wh=$HEIGHT
sleep 4

shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
differs() {  # pixels that differ clearly between two shots inside a region
  convert "$work/$1.png" -crop "$3" +repage "$work/a.png"
  convert "$work/$2.png" -crop "$3" +repage "$work/b.png"
  compare -metric AE -fuzz 10% "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1
}
windows() { xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null | sort; }

# The map: the docked window right of the others, below the main window.
map="" mx=0
for w in $(windows); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  if [ "$Y" -eq $((wy + wh)) ] && [ "$X" -gt "$mx" ]; then map=$w mx=$X; fi
done
[ -n "$map" ] || fail "no docked map window"
eval "$(xdotool getwindowgeometry --shell "$map")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
page="$((mw - 10))x$((mh - 34))+$((mx + 5))+$((my + 28))"

# Paused, so that the map stands still; the pointer away from it. The page has drawn its
# map once two shots a second apart agree and it is not blank.
xdotool mousemove $((wx + 616)) $((wy + 431)) click 1 mousemove 5 5
mean() { convert "$work/$1.png" -crop "$2" +repage -colorspace gray -format "%[fx:mean]" info:; }
shot before
settled=""
for _ in $(seq 20); do
  sleep 1
  shot again
  if [ "$(differs before again "$page")" -eq 0 ] &&
    awk -v m="$(mean again "$page")" 'BEGIN { exit !(m < 0.95) }'; then
    settled=1
    break
  fi
  mv "$work/again.png" "$work/before.png"
done
[ -n "$settled" ] || fail "the map page never settled"

windows >"$work/windows1"
xdotool mousemove $((wx + 258)) $((wy + 431)) click 1
defog=""
for _ in $(seq 50); do
  defog=$(windows | comm -13 "$work/windows1" - | head -1)
  [ -n "$defog" ] && break
  sleep 0.1
done
[ -n "$defog" ] || fail "the defog window did not open"
eval "$(xdotool getwindowgeometry --shell "$defog")"
dw=$WIDTH
# Its right edge well past the map's, its top 14 rows below the map page's top (a window
# over all of the map, or ending just past it, was repainted whole).
tx=$((mx + mw + 100 - dw)) ty=$((my + 28 + 14))
xdotool windowmove "$defog" "$tx" "$ty"
sleep 1
shot covered
[ "$(differs before covered "$page")" -gt 1000 ] || fail "the defog window does not cover the map"
xdotool mousemove $((tx + dw - 25)) $((ty + 17)) click 1
for _ in $(seq 50); do
  windows | grep -qx "$defog" || break
  sleep 0.1
done
windows | grep -qx "$defog" && fail "the defog window did not close"
sleep 1.5
shot after
changed=$(differs before after "$page")
[ "$changed" -lt 200 ] || fail "$changed pixels of the map differ after the defog window closed"
echo "map whole again: $changed pixels differ"
