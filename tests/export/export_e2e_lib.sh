# Sourced by the export window's end-to-end scripts, after tests/support/e2e_common.sh.

# Waits up to $1 tenths of a second for the command in the other arguments to succeed.
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
export_window() { xdotool search --onlyvisible --name '^Export video$' 2>/dev/null | head -1; }
has_export_window() { [ -n "$(export_window)" ]; }
no_export_window() { [ -z "$(export_window)" ]; }
# A fresh screenshot of the whole screen.
shot() { import -window root "$work/shot.png" 2>/dev/null; }
# Columns of a strip of the slider (width $1 at $2,$3 of the screenshot) in the marks' amber.
amber_columns() {
  convert "$work/shot.png" -crop "${1}x1+${2}+${3}" +repage txt:- 2>/dev/null |
    grep -c -E '\((2[4-5][0-9]),(1[6-8][0-9]),([4-8][0-9])\)'
}
# Waits (up to 30 s) for the export to finish in $work/home: an MP4 there and no part file
# left; its path goes to $out.
mp4_done() {
  local f
  f=$(ls "$work/home"/*.mp4 2>/dev/null | head -1)
  [ -n "$f" ] && ! ls -a "$work/home" | grep -q '\.part-'
}
wait_export() {
  wait_for 300 mp4_done || fail "no exported file"
  out=$(ls "$work/home"/*.mp4)
}
# The viewer on $work/card under a private X server: its window at $wx,$wy, and the position
# slider's track from the skin (y 392 below the window's top, x 16 … 1220).
start_export_viewer() {
  start_private_x
  start_viewer 15 "$kavrin" "$work/card"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y
  slider_y=$((wy + 392))
  slider_x0=$((wx + 24)) slider_x1=$((wx + 1212))
}
# The screen x of a share (percent) of the slider's track.
at_fraction() { echo $((slider_x0 + (slider_x1 - slider_x0) * $1 / 100)); }
