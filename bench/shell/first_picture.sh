#!/usr/bin/env bash
# Start to first picture: the viewer started on CARD (it scans the card and plays the first
# clip on both panes), timed from its start to the first picture shown in each pane (the
# engine's KAVRIN_DEBUG line), RUNS times (5), under a private X server.
#   bench/shell/first_picture.sh build/release/bin/kavrin CARD [RUNS]
set -euo pipefail
kavrin=${1:?viewer path}
card=${2:?card folder}
runs=${3:-5}
source "$(dirname "$0")/private_x.sh"
private_x first
export KAVRIN_DEBUG=1
for run in $(seq "$runs"); do
  rm -rf "$work/home" && mkdir "$work/home"
  start=$(date +%s%N)
  HOME="$work/home" "$kavrin" "$card" 2>&1 >/dev/null |
    while IFS= read -r line; do
      case $line in "first picture shown"*) echo "$(($(date +%s%N) - start)) $line" ;; esac
    done >"$work/times" &
  reader=$!
  for _ in $(seq 200); do [[ $(wc -l <"$work/times") -ge 2 ]] && break; sleep 0.05; done
  both=$(awk 'NR == 2 { printf "%.3f", $1 / 1e9 }' "$work/times")
  echo "run $run: both panes $both s ($(awk '{ printf "ch%s %.3f s  ", $NF, $1 / 1e9 }' "$work/times"))"
  pid=$(pgrep -P $$ -x kavrin || true)
  [[ -n "$pid" ]] && kill "$pid"
  wait "$reader" || true
  pid=
done
