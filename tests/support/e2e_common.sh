# Shared set-up of the viewer's end-to-end scripts. A script sources this file, calls
# e2e_setup, and may define its own `fail` afterwards.

# e2e_setup NAME [FOLDER...]: a fresh work folder $KAVRIN_TEST_TMP/NAME with config/ and the
# FOLDERs in it, a runtime folder directly in /tmp (socket addresses are short), the
# viewer's environment, and a clean-up at exit that ends `pid`, the processes listed in
# `started` and the X server.
e2e_setup() {
  work="${KAVRIN_TEST_TMP:-/tmp/kavrin-test}/$1"
  shift
  rm -rf "$work"
  mkdir -p "$work/config"
  for d in "$@"; do mkdir -p "$work/$d"; done
  run_dir=$(mktemp -d /tmp/kavrin-e2e.XXXXXX)
  export XDG_RUNTIME_DIR="$run_dir" XDG_CONFIG_HOME="$work/config"
  export KAVRIN_MESSAGE_BOXES=stderr SDL_AUDIODRIVER=dummy
  unset KAVRIN_DEBUG
  pid=""
  started=()
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  for p in "${started[@]}"; do kill -9 "$p" 2>/dev/null; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$run_dir"
}

fail() {
  echo "FAIL: $*"
  [ -f "$work/kavrin.err" ] && { echo "--- stderr"; tail -20 "$work/kavrin.err"; }
  exit 1
}

# start_private_x [SCREEN]: an X server of the script's own (screen 1600x900x24 unless
# given); exports DISPLAY and sets `xvfb` to its process. It tells its display number
# through a pipe once it listens. Without -noreset it would reset whenever its last client
# leaves and refuse connections meanwhile: on a busy machine the viewer's second connection
# at start then found no server ("Unable to initialize GTK+").
start_private_x() {
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x900x24}" -nolisten tcp -noreset 3>"$work/displayfd" \
    2>"$work/xvfb.log" &
  xvfb=$!
  read -r -t 20 display_number <"$work/displayfd" || fail "Xvfb did not start"
  export DISPLAY=":$display_number"
}

# wait_window PID TITLE SECONDS: prints the id of a shown window of process PID titled
# exactly TITLE once there is one; fails when the time is up or the process has ended.
wait_window() {
  local end=$((SECONDS + $3)) id
  while :; do
    # xdotool also lists untitled windows for a name pattern; only the exact title counts.
    for id in $(xdotool search --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null); do
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$2" ] && { echo "$id"; return 0; }
    done
    [ $SECONDS -lt "$end" ] && kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
}

# start_viewer SECONDS KAVRIN ARGS...: starts the viewer (output in $work/kavrin.out and
# .err), sets `pid`, and waits for its visible main window; sets `window`, or fails.
start_viewer() {
  local seconds=$1
  shift
  "$@" >"$work/kavrin.out" 2>"$work/kavrin.err" &
  pid=$!
  window=$(wait_window "$pid" Ardentia "$seconds") && return 0
  kill -0 "$pid" 2>/dev/null || fail "kavrin ended"
  fail "no main window"
}

# demo_card FIXTURES FOLDER: the demo card in FOLDER, copied from the one the test run wrote
# once (KAVRIN_DEMO_CARD), or written by FIXTURES where there is none.
demo_card() {
  if [ -d "${KAVRIN_DEMO_CARD:-}/NORMAL" ]; then
    mkdir -p "$2" && cp -R "$KAVRIN_DEMO_CARD/." "$2/"
  else
    "$1" demo-card "$2" >/dev/null
  fi
}
