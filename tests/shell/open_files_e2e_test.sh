#!/usr/bin/env bash
# Opened from a file manager: open_files_e2e_test.sh KAVRIN FIXTURES
# A card under a folder whose name has spaces and Hangul holds a long clip with both cameras
# and, after it, a short one with the front camera only, so the panes tell which one plays.
#   1. `kavrin CLIP2` opens the card and plays that clip (front pane only), not the first row;
#   2. with a copy playing the card, a second `kavrin CLIP2` hands the path over and ends at
#      once without a message; the running copy switches to that clip.
set -uo pipefail
kavrin=$1
fixtures=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup shell_open_files "내 카드 QX410/NORMAL" "내 카드 QX410/EVENT"
card="$work/내 카드 QX410"
fail() { echo "FAIL: $*"; echo "--- states: ${states:-}"; cat "$work/kavrin.err" 2>/dev/null; exit 1; }
command -v import >/dev/null && command -v xdotool >/dev/null || { echo "no xdotool or ImageMagick"; exit 77; }

# 40 s with both cameras, then 2 s with the front one only.
long="$card/NORMAL/2024_0101_100000_NOR_0001.AVI"
short="$card/NORMAL/2024_0101_100040_NOR_0001.AVI"
"$fixtures" clip "$long" --frames 1200 --size 320x180 || fail "no first clip"
"$fixtures" clip "$short" --frames 60 --size 320x180 --no-rear || fail "no second clip"

# Waits up to $2 seconds until the panes show state $1 ("11" both, "10" front only), which
# must come before the state "10" would by the long clip's own end; records what it saw.
wait_state() {
  local want=$1 end=$((SECONDS + $2)) f r
  eval "$(xdotool getwindowgeometry --shell "$window")"
  states=""
  while [ $SECONDS -lt $end ]; do
    kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
    import -window root "$work/shot.png" 2>/dev/null || continue
    f=$(convert "$work/shot.png" -crop "500x250+$((X + 56))+$((Y + 82))" +repage -colorspace gray -format "%[fx:mean>0.15]" info:)
    r=$(convert "$work/shot.png" -crop "500x250+$((X + 670))+$((Y + 82))" +repage -colorspace gray -format "%[fx:mean>0.15]" info:)
    states="$states $f$r"
    [ "$f$r" = "$want" ] && return 0
    sleep 0.2
  done
  return 1
}

start_private_x

# 1. The clip named on the command line plays first.
start_viewer 15 "$kavrin" "$short"
begin=$SECONDS
wait_state 10 20 || fail "the named clip did not play"
case "$states" in *11*) fail "the first row played before the named clip" ;; esac
kill "$pid"
wait "$pid" 2>/dev/null
pid=""

# 2. A running copy plays the card from its first row; a second start hands the clip over.
start_viewer 15 "$kavrin" "$card"
wait_state 11 20 || fail "the card's first clip did not play"
since=$SECONDS
(cd "$card/NORMAL" && timeout 20 "$kavrin" "$(basename "$short")") >"$work/second.out" 2>"$work/second.err"
rc=$?
[ $rc -eq 0 ] || fail "second start: exit status $rc"
[ -s "$work/second.err" ] && fail "second start said: $(cat "$work/second.err")"
[ $((SECONDS - since)) -lt 5 ] || fail "the second start took $((SECONDS - since)) s"
wait_state 10 $((30 - (SECONDS - since))) || fail "the running copy did not switch to the handed clip"
[ $((SECONDS - since)) -lt 30 ] || fail "switched only when the first clip ended"
cp "$work/shot.png" "$work/handed.png"
echo PASS
