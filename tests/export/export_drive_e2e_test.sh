#!/usr/bin/env bash
# A piece across two clips of one drive through the viewer: export_drive_e2e_test.sh KAVRIN
# FIXTURES. Two clips recorded back to back (4 s and 6 s) play one after the other. The user
# marks the start with I in the middle of the first and lets it play on; when the second
# starts, the start mark is still there (at the slider's start); the end is marked with O in
# the middle of the second, and E and Enter export. The file holds both stretches: about 2 s
# of the first clip and 3 s of the second.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup export_drive_e2e home card/NORMAL card/EVENT card/MANUAL card/PARKING card/EVENT_P
export HOME="$work/home"
command -v import >/dev/null && command -v xdotool >/dev/null && command -v ffprobe >/dev/null \
  || { echo "no xdotool, ImageMagick or ffprobe"; exit 77; }

"$fixtures" clip "$work/card/NORMAL/2024_0101_100000_NOR_0001.AVI" --frames 120 --size 640x360 \
  || fail "no first clip"
"$fixtures" clip "$work/card/NORMAL/2024_0101_100004_NOR_0001.AVI" --frames 180 --size 640x360 \
  || fail "no second clip"

source "$(dirname "$0")/export_e2e_lib.sh"

start_export_viewer
away() { xdotool mousemove $((wx + 300)) $((wy + 200)); }

# Pauses the playing clip, goes to its middle and presses KEY there.
mark_middle() {
  away
  xdotool key space
  sleep 0.5
  xdotool mousemove "$(at_fraction 50)" "$slider_y" click 1
  sleep 0.8
  away
  xdotool key "$1"
  sleep 0.3
}

# The first clip plays; pause, go to its middle (2 s), mark the start, play on.
sleep 0.5
mark_middle i
shot
[ "$(amber_columns 40 $(($(at_fraction 50) - 20)) $((slider_y + 4)))" -ge 1 ] \
  || fail "no start mark in the middle of the first clip"
xdotool key space

# The second clip takes over: the start mark moves to the slider's start, none is left in
# the middle.
second_clip_marked() {
  shot
  [ "$(amber_columns 30 "$slider_x0" $((slider_y + 4)))" -ge 1 ] &&
    [ "$(amber_columns 60 $(($(at_fraction 50) - 30)) $((slider_y + 4)))" -eq 0 ]
}
wait_for 100 second_clip_marked || fail "the start mark did not stay when the next clip played"

# Pause in the second clip, go to its middle (3 s), mark the end, export.
mark_middle o
shot
band=$(amber_columns 200 "$(at_fraction 10)" "$slider_y")
[ "$band" -ge 180 ] || fail "the piece is not shown from the slider's start ($band columns)"
xdotool key e
wait_for 50 has_export_window || fail "E opened no export window"
sleep 0.3
xdotool key Return
wait_export
case "$out" in
  */2024_0101_100000_NOR_0001_[0-9]*-[0-9]*.mp4) ;;
  *) fail "file name $out" ;;
esac
probe=$(ffprobe -v error -count_frames -show_entries \
  stream=codec_type,codec_name,width,height,nb_read_frames,duration -of csv=p=0 "$out")
video=$(echo "$probe" | grep video)
IFS=, read -r vcodec _ vw vh vdur vframes <<<"$video"
[ "$vcodec" = h264 ] && [ "$vw" = 1280 ] && [ "$vh" = 360 ] || fail "video stream: $video"
echo "$probe" | grep -q '^aac' || fail "no AAC sound: $probe"
# 2 s of the first clip and 3 s of the second; either clip alone would give at most 3 s.
awk -v d="$vdur" -v n="$vframes" 'BEGIN { exit !(d > 4.3 && d < 5.8 && n == int(d * 30 + 0.5)) }' \
  || fail "piece of $vdur s with $vframes pictures, expected about 5 s"
kill -0 "$pid" || fail "kavrin ended"
echo PASS
