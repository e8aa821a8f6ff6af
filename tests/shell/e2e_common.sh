# Shared set-up of the viewer's end-to-end scripts; sourced after `work`, `run_dir`, `pid`
# and `fail` are defined.

# An X server of the script's own; exports DISPLAY and sets `xvfb` to its process.
start_private_x() {
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>"$work/xvfb.log" &
  xvfb=$!
  read -r -t 20 display_number <"$work/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$display_number"
}

# Starts KAVRIN with ARGS (output in $work/kavrin.out and .err), sets `pid`, and waits
# (TRIES × 0.1 s) for its visible main window; sets `window`, or fails.
start_viewer() {
  local tries=$1
  shift
  "$@" >"$work/kavrin.out" 2>"$work/kavrin.err" &
  pid=$!
  window=""
  for _ in $(seq "$tries"); do
    # xdotool also lists the untitled docked windows for a name pattern.
    for w in $(xdotool search --onlyvisible --pid "$pid" --name '^Ardentia$' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Ardentia ] && window=$w
    done
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no main window"
}
