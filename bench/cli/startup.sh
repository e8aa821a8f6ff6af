#!/usr/bin/env bash
# Start-up time of kavrin-cli for commands that read no pictures: `--help` and a `scan` of a
# card folder, 20 runs each under `perf stat`, with the count of libraries the dynamic loader
# maps at start.
# Usage: bench/cli/startup.sh build/release/bin/kavrin-cli CARD_FOLDER
set -euo pipefail
cli=${1:?kavrin-cli path}
card=${2:?card folder}
echo "libraries mapped at start: $(LD_TRACE_LOADED_OBJECTS=1 "$cli" | wc -l)"
for args in "--help" "scan --quiet $card"; do
  # shellcheck disable=SC2086  # the arguments are words
  elapsed=$(perf stat -r 20 -x, -e task-clock "$cli" $args 2>&1 >/dev/null | cut -d, -f1)
  wall=$( { perf stat -r 20 "$cli" $args >/dev/null; } 2>&1 | awk '/seconds time elapsed/ {print $1, $2, $3}')
  echo "kavrin-cli $args: ${wall} s elapsed, ${elapsed} ms task-clock (mean of 20)"
done
