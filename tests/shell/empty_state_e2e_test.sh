#!/usr/bin/env bash
# What the panes say when there is nothing to play, driven as a user does:
# empty_state_e2e_test.sh CASE KAVRIN FIXTURES [SHOT_DIR]
#   empty_folder   an empty folder: "This folder is empty."; a click on the pane opens the
#                  folder browser; closing it says no folder was chosen; a card handed over
#                  by a second start plays and the hint goes
#   no_recordings  a folder with other files: "This folder holds no recordings."
#   no_card        no card at start: the browser opens by itself; closed, "No memory card was
#                  found."; the view's menu (Shift+F10) reaches the browser from the keyboard
#   languages      the hint in the skin's four languages, each kept as SHOT_DIR/empty-LANG.png
# The view traces every new hint (KAVRIN_DEBUG) with its string ids; the pane's pixels show
# whether it is drawn and whether its text changed.
set -uo pipefail
case_name=$1
kavrin=$2
fixtures=$3
shot_dir=${4:-}

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup "shell_empty_state/$case_name" folder
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }
export KAVRIN_DEBUG=1
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C.UTF-8
browser_title="Choose the memory card or a folder of recordings"

start_private_x

# The hint's last trace: "REASON ACTION" string ids.
hint() { sed -n 's/^CChildView: empty hint //p' "$work/kavrin.err" | tail -1; }
wait_hint() {  # wanted value, tries (x 0.1 s)
  for _ in $(seq "$2"); do
    [ "$(hint)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# The front pane's area on screen, and pixels of it in the hint's accent colour.
pane_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  pane="600x330+$((X + 10))+$((Y + 36))"
  pane_x=$((X + 300)) pane_y=$((Y + 200))
}
shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot"; }
accent_pixels() {
  convert "$work/$1.png" -crop "$pane" +repage -fuzz 10% -fill black +opaque "#8DECFF" \
    -fill white -opaque "#8DECFF" -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}
# The pane's text shows (accent line drawn, and in the last screenshot named $1).
expect_drawn() {
  local n=""
  for _ in $(seq 30); do
    shot "$1"
    n=$(accent_pixels "$1")
    [ "$n" -gt 300 ] && return 0
    sleep 0.1
  done
  fail "$2: the hint does not show in the pane ($n accent pixels)"
}
differs() {  # two screenshots' panes differ in more than 200 pixels
  convert "$work/$1.png" -crop "$pane" +repage "$work/$1.pane.png"
  convert "$work/$2.png" -crop "$pane" +repage "$work/$2.pane.png"
  [ "$(compare -metric AE -fuzz 10% "$work/$1.pane.png" "$work/$2.pane.png" null: 2>&1 | cut -d' ' -f1)" -gt 200 ]
}
# Shown window of the viewer titled exactly $1 (the folder browser), within $2 seconds.
wait_browser() { browser=$(wait_window "$pid" "$browser_title" "$1") || fail "$2: no folder browser"; }
# Keys typed into the browser (GTK takes no sent events: the browser gets the focus).
browser_key() {
  xdotool windowfocus --sync "$browser" 2>/dev/null
  xdotool key "$@"
}
browser_gone() {
  for _ in $(seq 50); do
    xwininfo -id "$browser" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  shot browser_stays
  fail "$1: the folder browser stays (see browser_stays.png)"
}

case "$case_name" in
  empty_folder)
    start_viewer 30 "$kavrin" "$work/folder"
    pane_geometry
    wait_hint "350 354" 50 || fail "empty folder: hint '$(hint)', expected 350 354"
    expect_drawn empty "empty folder"
    # A click on the hint opens the browser; closing it changes the reason line only.
    xdotool mousemove "$pane_x" "$pane_y" click 1
    wait_browser 15 "a click on the hint"
    browser_key Escape
    browser_gone "Escape"
    wait_hint "353 354" 50 || fail "browser closed: hint '$(hint)', expected 353 354"
    expect_drawn cancelled "browser closed"
    differs empty cancelled || fail "the pane's text did not change after the browser closed"
    # A card handed over by a second start (as a file manager opens it) plays, and the hint
    # goes.
    demo_card "$fixtures" "$work/card" || fail "no demo card"
    timeout 20 "$kavrin" "$work/card" >/dev/null 2>"$work/second.err" || fail "the second start failed"
    wait_hint "0 0" 100 || fail "a card handed over: hint '$(hint)', expected none"
    for _ in $(seq 50); do
      shot playing
      n=$(accent_pixels playing)
      [ "$n" -lt 100 ] && break
      sleep 0.1
    done
    [ "$n" -lt 100 ] || fail "the hint still shows over the card's pictures ($n accent pixels)"
    ;;
  no_recordings)
    echo "shopping list" >"$work/folder/notes.txt"
    mkdir -p "$work/folder/photos"
    start_viewer 30 "$kavrin" "$work/folder"
    pane_geometry
    wait_hint "351 354" 50 || fail "folder without recordings: hint '$(hint)', expected 351 354"
    expect_drawn none "folder without recordings"
    ;;
  no_card)
    # No card is mounted under the private X server's test: the browser comes by itself.
    "$kavrin" >"$work/kavrin.out" 2>"$work/kavrin.err" &
    pid=$!
    wait_browser 30 "start without a card"
    browser_key Escape
    window=$(wait_window "$pid" Ardentia 20) || fail "no main window after the browser"
    pane_geometry
    wait_hint "352 354" 50 || fail "no card: hint '$(hint)', expected 352 354"
    expect_drawn no_card "no card"
    # The keyboard's way to the browser: the view's menu, its "Open folder..." entry (after
    # the five rear camera entries and the picture shape).
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --window "$window" shift+F10
    sleep 0.7
    xdotool key Down Down Down Down Down Down Down Return
    wait_browser 15 "the menu's Open folder"
    browser_key Escape
    browser_gone "Escape"
    wait_hint "353 354" 50 || fail "browser closed from the menu: hint '$(hint)', expected 353 354"
    ;;
  languages)
    # Each language's hint is drawn, differs from the others, and is kept for the docs.
    previous=""
    for lang in en_US ko_KR ja_JP ru_RU; do
      short=${lang%%_*}
      LANGUAGE=$short LANG=$lang.UTF-8 start_viewer 30 "$kavrin" "$work/folder"
      pane_geometry
      wait_hint "350 354" 50 || fail "$lang: hint '$(hint)', expected 350 354"
      expect_drawn "$short" "$lang"
      [ -z "$previous" ] || differs "$previous" "$short" || fail "$lang: the same text as $previous"
      eval "$(xdotool getwindowgeometry --shell "$window")"
      [ -n "$shot_dir" ] && convert "$work/$short.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage \
        "$shot_dir/empty-$short.png"
      kill "$pid"
      wait "$pid" 2>/dev/null
      pid=""
      previous=$short
    done
    ;;
  *)
    fail "unknown case $case_name"
    ;;
esac
[ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
echo PASS
