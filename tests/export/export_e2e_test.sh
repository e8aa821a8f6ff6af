#!/usr/bin/env bash
# Export through the viewer's own window: export_e2e_test.sh KAVRIN FIXTURES [SHOTS]
# A 20 s clip plays; the user pauses, seeks, marks the start with I and the end from the
# position slider's context menu, sees both marks on the slider, opens the export window
# with E and clicks Export. The file is checked with ffprobe; a second export to the same
# name asks first and keeps the file when told no; a whole-clip export cancelled midway
# leaves no file. Enter and Escape work as Export and Close. SHOTS, when given, is a folder
# that receives the window's screenshots.
set -uo pipefail
kavrin=$1
fixtures=$2
shots=${3:-}

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup export_e2e home card/NORMAL card/EVENT card/MANUAL card/PARKING card/EVENT_P
export HOME="$work/home"
# Message boxes go to standard error and questions are answered "no".
export KAVRIN_MESSAGE_BOXES=stderr:no
fail() {
  echo "FAIL: $*"
  import -window root "$work/fail.png" 2>/dev/null && echo "screenshot: $work/fail.png"
  exit 1
}
command -v import >/dev/null && command -v xdotool >/dev/null && command -v ffprobe >/dev/null \
  || { echo "no xdotool, ImageMagick or ffprobe"; exit 77; }

clip="$work/card/NORMAL/2024_0101_100000_NOR_0001.AVI"
"$fixtures" clip "$clip" --frames 600 --size 640x360 || fail "no clip"

source "$(dirname "$0")/export_e2e_lib.sh"

start_export_viewer

# Let it play, then pause with Space.
sleep 1
xdotool mousemove $((wx + 300)) $((wy + 200))
xdotool key space
sleep 0.5

# Start at a quarter: click the slider there, wait for the picture, press I.
xdotool mousemove "$(at_fraction 25)" "$slider_y" click 1
sleep 0.8
xdotool mousemove $((wx + 300)) $((wy + 200)) key i
# End at 60 %: the slider's context menu, second item.
xdotool mousemove "$(at_fraction 60)" "$slider_y" click 1
sleep 0.8
xdotool click 3
sleep 0.6
xdotool key Down Down Return
sleep 0.5
# The thumb moves on, off the end mark.
xdotool mousemove "$(at_fraction 95)" "$slider_y" click 1
sleep 0.5
xdotool mousemove $((wx + 300)) $((wy + 200))
sleep 0.3
shot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/export-marks.png"
# Amber columns near each mark, none far from them.
left=$(amber_columns 40 $(($(at_fraction 25) - 20)) "$((slider_y + 4))")
right=$(amber_columns 40 $(($(at_fraction 60) - 20)) "$((slider_y + 4))")
beyond=$(amber_columns 150 "$(at_fraction 70)" "$((slider_y + 4))")
[ "$left" -ge 1 ] && [ "$right" -ge 1 ] && [ "$beyond" -eq 0 ] \
  || fail "marks on the slider: $left near the start, $right near the end, $beyond beyond"
# The band between them.
band=$(amber_columns 100 "$(at_fraction 40)" "$slider_y")
[ "$band" -ge 90 ] || fail "the piece between the marks is not shown ($band columns)"

# E opens the export window.
xdotool key e
wait_for 50 has_export_window || fail "E opened no export window"
dlg=$(export_window)
eval "$(xdotool getwindowgeometry --shell "$dlg")"
dx=$X dy=$Y
[ "$WIDTH" -eq 560 ] && [ "$HEIGHT" -eq 340 ] || fail "export window is ${WIDTH}x$HEIGHT"
sleep 0.3
shot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/export-window.png"
# Dark, like the skin: the window's mean brightness is low.
dark=$(convert "$work/shot.png" -crop "560x340+$dx+$dy" +repage -colorspace gray \
  -format "%[fx:mean<0.25]" info:)
[ "$dark" = 1 ] || fail "the export window is not dark"

export_button() { xdotool mousemove $((dx + 372)) $((dy + 307)) click 1; }
close_button() { xdotool mousemove $((dx + 486)) $((dy + 307)) click 1; }
export_button
wait_export
case "$out" in
  */2024_0101_100000_NOR_0001_[0-9]*-[0-9]*.mp4) ;;
  *) fail "file name $out" ;;
esac
sleep 0.3
shot
[ -n "$shots" ] && cp "$work/shot.png" "$shots/export-done.png"
probe=$(ffprobe -v error -count_frames -show_entries \
  stream=codec_type,codec_name,width,height,nb_read_frames,duration -of csv=p=0 "$out")
video=$(echo "$probe" | grep video)
audio=$(echo "$probe" | grep audio)
IFS=, read -r vcodec _ vw vh vdur vframes <<<"$video"
[ "$vcodec" = h264 ] && [ "$vw" = 1280 ] && [ "$vh" = 360 ] || fail "video stream: $video"
[ -n "$audio" ] && echo "$audio" | grep -q '^aac' || fail "no AAC sound: $probe"
# The marks were set at about 5 s and 12 s of the 20 s clip.
awk -v d="$vdur" -v n="$vframes" 'BEGIN { exit !(d > 6 && d < 8 && n == int(d * 30 + 0.5)) }' \
  || fail "piece of $vdur s with $vframes pictures, expected about 7 s"

# Close, open again and export to the same name: asked first, told no, the file stays.
close_button
wait_for 50 no_export_window || fail "Close left the export window open"
before=$(stat -c %Y.%s "$out")
xdotool mousemove $((wx + 300)) $((wy + 200)) key e
wait_for 50 has_export_window || fail "E opened no export window the second time"
# This time by keyboard: Enter exports, Escape closes.
sleep 0.3
xdotool key Return
wait_for 50 grep -q 'already exists' "$work/kavrin.err" || fail "no question before replacing"
sleep 0.5
[ "$(stat -c %Y.%s "$out")" = "$before" ] || fail "the existing file was changed"
xdotool key Escape
wait_for 50 no_export_window || fail "Escape left the export window open"

# Clear the marks from the menu (third item), export the whole clip, cancel it midway.
rm -f "$out"
xdotool mousemove "$(at_fraction 10)" "$slider_y" click 3
sleep 0.6
xdotool key Down Down Down Return
sleep 0.3
xdotool mousemove $((wx + 300)) $((wy + 200)) key e
wait_for 50 has_export_window || fail "no export window for the whole clip"
export_button
# As soon as the progress bar begins to fill in the skin's cyan, press Cancel.
cyan_pixels() {
  convert "$work/shot.png" -crop "500x1+$((dx + 24))+$((dy + 254))" +repage txt:- |
    grep -c -E '\((1[3-4][0-9]),(2[2-4][0-9]),(2[4-5][0-9])\)'
}
progress_shown() { shot && [ "$(cyan_pixels)" -ge 10 ]; }
wait_for 100 progress_shown || fail "no progress shown"
[ -n "$shots" ] && cp "$work/shot.png" "$shots/export-running.png"
[ "$(cyan_pixels)" -lt 450 ] || fail "the export ended before it could be cancelled"
close_button
cancelled() { ! ls -a "$work/home" | grep -q -E '\.mp4|\.part-'; }
sleep 1
cancelled || fail "a cancelled export left a file: $(ls -a "$work/home")"
has_export_window || fail "Cancel while exporting closed the window instead of stopping"
close_button
wait_for 50 no_export_window || fail "Close after cancelling left the window open"
kill -0 "$pid" || fail "kavrin ended"
echo PASS
