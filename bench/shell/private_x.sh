# Sourced by the shell benches: a scratch folder ($work) and a private X server ($DISPLAY),
# both gone when the bench ends, with the viewer ($pid) if one was started.
#   private_x NAME
private_x() {
  work=$(mktemp -d "/tmp/kavrin-$1.XXXXXX")
  trap private_x_cleanup EXIT
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>/dev/null &
  xvfb=$!
  read -r -t 20 display <"$work/displayfd"
  export DISPLAY=":$display"
}
private_x_cleanup() {
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null || true
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
