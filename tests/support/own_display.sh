#!/bin/sh
# Runs a test on an X server of its own, so that windows of tests running in parallel never
# cover each other's screenshots or take each other's focus. Without a display to begin with
# (or with KAVRIN_TEST_SHARED_DISPLAY set) the test runs as it is.
if [ -z "${DISPLAY:-}" ] || [ -n "${KAVRIN_TEST_SHARED_DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/kavrin-x.XXXXXX") || exec "$@"
# -displayfd picks a free display number and writes it once the server accepts clients.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xpid=$!
# The server gets a few seconds to go; a test never waits on a server that does not.
stop() {
  kill "$xpid" 2>/dev/null
  (sleep 5 && kill -9 "$xpid") >/dev/null 2>&1 &
  killer=$!
  wait "$xpid" 2>/dev/null
  kill "$killer" 2>/dev/null
  rm -rf "$dir"
}
trap 'stop; exit 143' TERM INT
i=0
while [ ! -s "$dir/display" ] && [ $i -lt 200 ]; do
  sleep 0.05
  i=$((i + 1))
done
if [ -s "$dir/display" ]; then
  DISPLAY=":$(head -n 1 "$dir/display")"
  export DISPLAY
  unset XAUTHORITY
fi
"$@"
rc=$?
stop
exit $rc
