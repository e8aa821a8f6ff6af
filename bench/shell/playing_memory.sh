#!/usr/bin/env bash
# Memory while playing: the viewer started on CARD plays its first clip with the map shown;
# after PLAY seconds (6) the proportional set size (Pss, /proc/PID/smaps_rollup) of the
# viewer and of each of its browser processes (the map page) is printed, and their sum.
#   bench/shell/playing_memory.sh build/release/bin/kavrin CARD
set -euo pipefail
kavrin=${1:?viewer path}
card=${2:?card folder}
play=${PLAY:-6}
source "$(dirname "$0")/private_x.sh"
private_x memory
export HOME="$work"
"$kavrin" "$card" >/dev/null 2>&1 &
pid=$!
sleep "$play"
descendants() { local c; for c in $(pgrep -P "$1" || true); do echo "$c"; descendants "$c"; done; }
total=0
for p in "$pid" $(descendants "$pid"); do
  kb=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
  printf "%-20s %8.1f MiB\n" "$(cat "/proc/$p/comm")" "$(echo "$kb / 1024" | bc -l)"
  total=$((total + kb))
done
printf "%-20s %8.1f MiB\n" "(all)" "$(echo "$total / 1024" | bc -l)"
