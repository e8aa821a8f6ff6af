#!/usr/bin/env bash
# The Debian package from a user's side: deb_test.sh BUILD_DIR
# Builds the .deb with CPack, checks that its dependencies came from the libraries' own
# packages, that lintian finds no error, installs it with apt-get, starts /usr/bin/kavrin and
# waits for its window; the package is removed again unless it was installed before.
set -uo pipefail
build=$1
source "$(dirname "$0")/main_window.sh"
work="${KAVRIN_TEST_TMP:-/tmp/kavrin-test}/deb"
[ "$(id -u)" = 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
command -v apt-get >/dev/null && command -v lintian >/dev/null || { echo "SKIP: no apt-get or lintian"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no display"; exit 77; }
rm -rf "$work"
mkdir -p "$work/config"
run_dir=$(mktemp -d /tmp/kavrin-deb.XXXXXX)
was_installed=no
dpkg-query -W -f='${Status}' kavrin 2>/dev/null | grep -q 'install ok installed' && was_installed=yes
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ $was_installed = no ] && apt-get purge -y -qq kavrin >/dev/null 2>&1
  rm -rf "$run_dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/pkg/kavrin_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in $work/pkg"
deb=${debs[0]}

# dpkg-shlibdeps wrote the dependencies: the libraries the executables link against, each
# with the lowest version its symbols need.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libavcodec59 libsdl2-2.0-0 libwxgtk3.2-1 libzip4; do
  [[ ", $depends" == *", $lib (>= "* ]] || fail "no versioned dependency on $lib"
done
dpkg-deb -c "$deb" >"$work/contents.txt" || fail "dpkg-deb -c"
grep -q ' ./usr/bin/kavrin$' "$work/contents.txt" || fail "no /usr/bin/kavrin in the package"

# Root is what this test has; lintian only says it would rather not.
lintian --no-tag-display-limit "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian.txt"
cat "$work/lintian.txt"
grep -q '^E: ' "$work/lintian.txt" && fail "lintian errors"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
[ -x /usr/bin/kavrin ] && [ -x /usr/bin/kavrin-cli ] || fail "not installed in /usr/bin"
[ -f /usr/share/kavrin/KavrinRes.dll ] || fail "no resource library in /usr/share/kavrin"
/usr/bin/kavrin-cli --version | grep -q '^kavrin-cli ' || fail "kavrin-cli --version"

mkdir -p "$work/card"
XDG_RUNTIME_DIR="$run_dir" XDG_CONFIG_HOME="$work/config" KAVRIN_MESSAGE_BOXES=stderr \
  /usr/bin/kavrin "$work/card" >"$work/kavrin.out" 2>"$work/kavrin.err" &
pid=$!
expect_main_window "$pid" "$work/kavrin.err" || fail "/usr/bin/kavrin"
echo PASS
