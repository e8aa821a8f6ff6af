#!/usr/bin/env bash
# The viewer paused: wake-ups (times each thread was put on a CPU, from
# /proc/PID/task/*/schedstat) and CPU over a window of seconds, per thread and in all, for the
# viewer process and, apart, for its browser processes (the map). The viewer plays the first
# clip of CARD, is paused with Space after PLAY seconds, and measured after SETTLE more.
# Run it under bench/engine/null_sink.sh so sound goes to a PulseAudio null sink:
#   bench/engine/null_sink.sh bench/shell/paused_wakeups.sh build/release/bin/kavrin CARD [SECONDS]
set -euo pipefail
kavrin=${1:?viewer path}
card=${2:?card folder}
seconds=${3:-10}
play=${PLAY:-4}
settle=${SETTLE:-3}
source "$(dirname "$0")/private_x.sh"
private_x paused
export HOME="$work"
"$kavrin" "$card" >"$work/out" 2>&1 &
pid=$!
window=
for _ in $(seq 300); do
  # Untitled windows match a name pattern too: only the exact title counts.
  for id in $(xdotool search --onlyvisible --pid "$pid" --name '^Ardentia$' 2>/dev/null); do
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == Ardentia ]] && window=$id
  done
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "no main window" >&2; exit 1; }
sleep "$play"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" space
sleep "$settle"

# One line per thread: "pid/tid name cpu_ns runs".
sample() {
  local p t
  for p in "$pid" $(pgrep -P "$pid" || true); do
    for t in /proc/"$p"/task/*; do
      [[ -r "$t/schedstat" ]] || continue
      read -r cpu _ runs <"$t/schedstat" || continue
      echo "$p/${t##*/} $(tr ' ' '_' <"$t/comm") $cpu $runs"
    done
  done
}
sample >"$work/a"
sleep "$seconds"
sample >"$work/b"
join <(sort "$work/a") <(sort "$work/b") | awk -v s="$seconds" -v viewer="$pid" '
  { split($1, id, "/"); who = id[1] == viewer ? "viewer" : "browser"
    w = ($7 - $4) / s; c = ($6 - $3) / 1e9 / s
    if (w > 0) printf "%-8s %-22s %8.1f wake-ups/s %8.4f cores\n", who, $2, w, c
    W[who] += w; C[who] += c }
  END { for (k in W) printf "%-8s %-22s %8.1f wake-ups/s %8.4f cores\n", k, "(all threads)", W[k], C[k] }'
