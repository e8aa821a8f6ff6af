# Sourced by the install tests: expect_main_window PID ERRFILE waits up to 60 s for process
# PID to show the viewer's main window; on failure it prints ERRFILE and returns 1.
expect_main_window() {
  local pid=$1 err=$2 end=$((SECONDS + 60)) w
  while [ $SECONDS -lt $end ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "kavrin ended before its window showed"
      cat "$err"
      return 1
    fi
    # xdotool also lists untitled windows for a name pattern; only the exact title counts.
    for w in $(xdotool search --onlyvisible --pid "$pid" --name '^Ardentia$' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Ardentia ] && return 0
    done
    sleep 0.1
  done
  echo "no main window within 60 s"
  cat "$err"
  return 1
}
