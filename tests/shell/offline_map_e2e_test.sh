#!/usr/bin/env bash
# The map without a network: offline_map_e2e_test.sh KAVRIN FIXTURES
# A tile file made here (MBTiles: solid PNG tiles of two zoom levels around the clip's track)
# is named with --map-tiles; kavrin runs in a network namespace of its own, where nothing but
# an unconfigured loopback exists, and the map frame must show those tiles.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_offline_map cache card/NORMAL card/EVENT tiles
card="$work/card"
export XDG_CACHE_HOME="$work/cache"
fail() { echo "FAIL: $*"; cat "$work/kavrin.err" 2>/dev/null; exit 1; }
for tool in import xdotool sqlite3; do
  command -v $tool >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
# No network at all: a namespace of our own (as root), or one of a user namespace.
offline=""
for cmd in "unshare -n" "unshare -r -n"; do
  if $cmd true 2>/dev/null; then offline=$cmd; break; fi
done
[ -n "$offline" ] || { echo "SKIP: cannot make a network namespace here"; exit 77; }
$offline sh -c '! ip -o addr show 2>/dev/null | grep -q "inet .* scope global"' ||
  fail "the namespace still has a network"

"$fixtures" clip "$card/NORMAL/2024_0101_100000_NOR_0001.AVI" --frames 300 --size 320x180 ||
  fail "no clip"

# Tiles where the fixtures drive (central Seoul): a 9 x 9 block at zoom 14, a 5 x 5 one at 13.
lat=37.5675 lon=126.9770
tile_of() {  # zoom -> "x y" of the tile holding lat/lon
  awk -v z="$1" -v lat=$lat -v lon=$lon 'BEGIN {
    pi = atan2(0, -1); n = 2 ^ z; r = lat * pi / 180
    x = int((lon + 180) / 360 * n)
    y = int((1 - log(sin(r) / cos(r) + 1 / cos(r)) / pi) / 2 * n)
    print x, y }'
}
convert -size 256x256 'xc:rgb(70,150,110)' -fill 'rgb(40,90,60)' -draw 'rectangle 0,0 255,3' \
  "$work/tiles/z14.png" || fail "no tile picture"
convert -size 256x256 'xc:rgb(150,110,70)' "$work/tiles/z13.png" || fail "no tile picture"
mbtiles="$work/tiles/seoul offline.mbtiles"
{
  echo "CREATE TABLE metadata (name TEXT, value TEXT);"
  echo "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
  echo "INSERT INTO metadata VALUES ('name', 'Seoul test'), ('format', 'png'), ('minzoom', '13'), ('maxzoom', '14'), ('attribution', 'Test tiles offline');"
  for z in 13 14; do
    read -r cx cy <<<"$(tile_of $z)"
    half=$(( z == 14 ? 4 : 2 ))
    for ((dx = -half; dx <= half; dx++)); do
      for ((dy = -half; dy <= half; dy++)); do
        # Rows count from the south in this layout.
        echo "INSERT INTO tiles VALUES ($z, $((cx + dx)), $(( (1 << z) - 1 - (cy + dy) )), readfile('$work/tiles/z$z.png'));"
      done
    done
  done
} | sqlite3 "$mbtiles" || fail "no tile file"

start_private_x
# DISPLAY names a socket file, which another network namespace still reaches.
start_viewer 20 $offline "$kavrin" --map-tiles "$mbtiles" "$card"

# The zoom-14 tiles' green fills much of the map frame once the page drew them.
green=0
end=$((SECONDS + 40))
while [ $SECONDS -lt $end ]; do
  kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
  import -window root "$work/shot.png" 2>/dev/null || continue
  green=$(convert "$work/shot.png" -fill black +opaque 'rgb(70,150,110)' -fill white -opaque 'rgb(70,150,110)' \
    -colorspace gray -format '%[fx:int(mean*w*h)]' info:)
  [ "$green" -gt 20000 ] && break
  sleep 0.5
done
[ "$green" -gt 20000 ] || fail "the map shows no tiles from the file ($green tile pixels; see $work/shot.png)"
grep -q "map tiles:" "$work/kavrin.err" && fail "the tile file was refused"
echo "PASS ($green tile pixels)"
