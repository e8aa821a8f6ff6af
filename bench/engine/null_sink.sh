#!/usr/bin/env bash
# Runs a command with sound going to a private PulseAudio server whose only sink is a null
# sink: it consumes samples on the system clock like a sound card, where SDL's dummy
# driver runs a little slow. A silent 10 ms stream keeps the sink's wake-up period short,
# as a hardware sink's is; without it the null sink holds a new stream's first buffer
# for up to 2 s.
# Usage: bench/engine/null_sink.sh COMMAND [ARGS...]   (needs the pulseaudio package)
set -euo pipefail
command -v pulseaudio >/dev/null || { echo "null_sink.sh: install the pulseaudio package" >&2; exit 2; }
run=$(mktemp -d /tmp/kavrin-pulse.XXXXXX)
chmod 700 "$run"
cleanup() {
  [[ -n "${keeper:-}" ]] && kill "$keeper" 2>/dev/null || true
  XDG_RUNTIME_DIR="$run" HOME="$run" pulseaudio --kill 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$run" HOME="$run"
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit \
  -L module-native-protocol-unix -L "module-null-sink sink_name=kavrin_null" \
  --log-target=file:"$run/pulse.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pacat --latency-msec=10 --raw /dev/zero &
keeper=$!
sleep 1
unset SDL_AUDIODRIVER
"$@"
