#!/usr/bin/env bash
# The map's browser module: map_module_e2e_test.sh KAVRIN FIXTURES INSTALLED_MODULE_FOLDER
# The viewer starts without the web engine's libraries (the module brings them when the map
# window makes its browser). A copy of the viewer with no module next to it still plays both
# panes, says in its log why there is no map, and shows that in the map window.
set -uo pipefail
kavrin=$1
fixtures=$2
installed=$3

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_map_module bin
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

# What the dynamic loader maps at start, dependencies of dependencies included.
LD_TRACE_LOADED_OBJECTS=1 "$kavrin" >"$work/loaded" 2>&1 || fail "the loader cannot list the viewer's libraries"
grep -q "libwx_gtk3u_core" "$work/loaded" || fail "no toolkit in the list: $(head -5 "$work/loaded")"
for lib in libwx_gtk3u_webview libwebkit2gtk libjavascriptcoregtk libflite; do
  grep -q "$lib" "$work/loaded" && fail "$lib loads with the viewer"
done
module="$(dirname "$kavrin")/kavrin_map_browser.so"
[ -f "$module" ] || fail "no browser module next to the viewer"
ldd "$module" | grep -q libwebkit2gtk || fail "the module does not bring the web engine"

if [ -e "$installed/kavrin_map_browser.so" ]; then
  echo "an installed module would be found in $installed; case skipped"
  exit 77
fi
cp "$kavrin" "$(dirname "$kavrin")/KavrinRes.dll" "$work/bin/"
demo_card "$fixtures" "$work/card" || fail "no demo card"

start_private_x
export KAVRIN_DEBUG=1
start_viewer 30 "$work/bin/kavrin" "$work/card"
for _ in $(seq 100); do
  [ "$(grep -c '^first picture shown, channel' "$work/kavrin.err")" -ge 2 ] && break
  sleep 0.1
done
grep -q '^first picture shown, channel 0' "$work/kavrin.err" || fail "no picture in the front pane"
grep -q '^first picture shown, channel 1' "$work/kavrin.err" || fail "no picture in the rear pane"
grep -q "^kavrin: map: cannot load the map browser: kavrin_map_browser.so not found next to the program or in " \
  "$work/kavrin.err" || fail "the log does not say why there is no map"

# The map window, docked right of the others below the main window, shows the reason in
# light text on a dark ground.
eval "$(xdotool getwindowgeometry --shell "$window")"
wy=$Y wh=$HEIGHT
map="" mx=0
for w in $(xdotool search --onlyvisible --pid "$pid" --name '' 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  if [ "$Y" -eq $((wy + wh)) ] && [ "$X" -gt "$mx" ]; then map=$w mx=$X; fi
done
[ -n "$map" ] || fail "no docked map window"
eval "$(xdotool getwindowgeometry --shell "$map")"
page="$((WIDTH - 10))x$((HEIGHT - 34))+$((X + 5))+$((Y + 28))"
light=0
for _ in $(seq 30); do
  import -window root "$work/shot.png" 2>/dev/null || fail "no screenshot"
  light=$(convert "$work/shot.png" -crop "$page" +repage -colorspace gray -threshold 80% \
    -format '%[fx:int(mean*w*h)]' info:)
  [ "$light" -gt 150 ] && break
  sleep 0.2
done
dark=$(convert "$work/shot.png" -crop "$page" +repage -colorspace gray -threshold 30% -negate \
  -format '%[fx:mean]' info:)
[ "$light" -gt 150 ] || fail "no text in the map window ($light light pixels; see $work/shot.png)"
awk -v d="$dark" 'BEGIN { exit !(d > 0.8) }' || fail "the map window is not dark around its text ($dark)"
kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo "PASS ($light light pixels in the map window)"
