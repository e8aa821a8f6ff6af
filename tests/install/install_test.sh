#!/usr/bin/env bash
# The installed tree as a desktop sees it: install_test.sh BUILD_DIR
# Installs into a DESTDIR, checks every file a desktop and man look for, validates the desktop
# entry and the AppStream metadata, and starts the installed kavrin on an X server of its own:
# its window shows only when it found the installed resource library.
set -uo pipefail
build=$1
source "$(dirname "$0")/main_window.sh"
work="${KAVRIN_TEST_TMP:-/tmp/kavrin-test}/install"
rm -rf "$work"
mkdir -p "$work/config"
run_dir=$(mktemp -d /tmp/kavrin-inst.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$run_dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=/opt/kavrin-test
dest="$work/root"
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
root="$dest$prefix"

id=org.kavrin.Kavrin
expected=(
  bin/kavrin bin/kavrin-cli share/kavrin/KavrinRes.dll
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/kavrin.svg
  share/man/man1/kavrin.1.gz share/man/man1/kavrin-cli.1.gz
  share/doc/kavrin/copyright share/doc/kavrin/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=(share/icons/hicolor/${size}x${size}/apps/kavrin.png)
done
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "not installed: $f"
done
[ -x "$root/bin/kavrin" ] && [ -x "$root/bin/kavrin-cli" ] || fail "executables not executable"
for size in 16 48 256; do
  got=$(identify -format '%wx%h' "$root/share/icons/hicolor/${size}x${size}/apps/kavrin.png")
  [ "$got" = "${size}x${size}" ] || fail "icon of ${size}x${size} is $got"
done

# The desktop entry and the metadata as the distribution's tools judge them.
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
entry="$root/share/applications/$id.desktop"
grep -qx 'Exec=kavrin %F' "$entry" || fail "Exec line"
grep -qx 'MimeType=video/x-msvideo;video/avi;video/quicktime;inode/directory;' "$entry" ||
  fail "MimeType line"
for key in Name GenericName Comment; do
  for lang in ko ja ru; do
    grep -q "^$key\[$lang\]=." "$entry" || fail "$key[$lang] missing"
  done
done
appstreamcli validate --no-net --explain "$root/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
version=$("$root/bin/kavrin-cli" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo release is not $version"

# man finds both pages in the tree, and kavrin-cli's page lists every subcommand.
MANPATH="$root/share/man" man -P cat kavrin >"$work/kavrin.man" 2>&1 || fail "man kavrin"
grep -q "uninstall" "$work/kavrin.man" || fail "kavrin page has no uninstall"
MANPATH="$root/share/man" man -P cat kavrin-cli >"$work/cli.man" 2>&1 || fail "man kavrin-cli"
subs=$("$root/bin/kavrin-cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF {print $1}')
[ -n "$subs" ] || fail "no subcommands in the help"
for s in $subs; do
  grep -q "kavrin-cli $s " "$work/cli.man" || fail "kavrin-cli page lacks $s"
done

# The installed viewer, far from the build tree, finds share/kavrin/KavrinRes.dll beside
# its bin/ folder and shows its window.
[ -n "${DISPLAY:-}" ] || { echo "SKIP: no display"; exit 77; }
card="$work/empty card"
mkdir -p "$card"
XDG_RUNTIME_DIR="$run_dir" XDG_CONFIG_HOME="$work/config" KAVRIN_MESSAGE_BOXES=stderr \
  "$root/bin/kavrin" "$card" >"$work/kavrin.out" 2>"$work/kavrin.err" &
pid=$!
pids+=("$pid")
expect_main_window "$pid" "$work/kavrin.err" || fail "the installed kavrin"
echo PASS
