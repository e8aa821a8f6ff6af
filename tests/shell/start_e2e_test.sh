#!/usr/bin/env bash
# Start and shutdown of the kavrin executable under X: start_e2e_test.sh CASE KAVRIN
# Every case has an X server and folders of its own, so cases may run side by side without
# one taking the keyboard focus or the windows of another.
set -uo pipefail
case_name=$1
kavrin=$2

source "$(dirname "$0")/../support/e2e_common.sh"
e2e_setup "shell_start/$case_name"
# The messages follow LANG in the cases below.
unset LC_ALL LC_MESSAGES LANGUAGE

fail() { echo "FAIL ($case_name): $*"; for f in "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

start_private_x 1280x800x24

# Waits up to $2 seconds for process $1, a child of this shell, to end; sets code.
wait_exit() {
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
  wait "$1"
  code=$?
}

start_first() {
  # A folder to open, so that the view does not ask for one before its window shows.
  mkdir -p "$work/folder"
  "$kavrin" "$work/folder" 2>"$work/first.err" &
  first=$!
  started+=("$first")
  first_window=$(wait_window "$first" Ardentia 30) || fail "the first copy shows no window"
}

# Runs kavrin with the given arguments, waiting at most 20 s; sets rc and err.
run_kavrin() {
  local name=$1
  shift
  timeout 20 "$kavrin" "$@" 2>"$work/$name.err"
  rc=$?
  err=$(cat "$work/$name.err")
}

expect_library_failure() {  # $1: description; runs the copy in $work/bin
  timeout 20 "$work/bin/kavrin" 2>"$work/lib.err"
  local code=$?
  [ $code -eq 1 ] || fail "$1: exit status $code, expected 1"
  grep -qx "Kavrin: Load KavrinRes.dll fail!!" "$work/lib.err" || fail "$1: no message"
}

# The executable alone in a folder of its own, so the library next to it is ours to choose.
private_copy() {
  if [ -e "$(dirname "$kavrin")/../share/kavrin/KavrinRes.dll" ] || [ -e /usr/local/share/kavrin/KavrinRes.dll ]; then
    echo "an installed KavrinRes.dll would be found; case skipped"
    exit 77
  fi
  mkdir -p "$work/bin"
  cp "$kavrin" "$work/bin/kavrin"
}

case "$case_name" in
  missing_library)
    private_copy
    expect_library_failure "no library"
    ;;

  corrupt_library)
    private_copy
    lib="$work/bin/KavrinRes.dll"
    head -c 4096 /dev/urandom >"$lib"
    expect_library_failure "random bytes"
    : >"$lib"
    expect_library_failure "empty file"
    head -c 300 "$(dirname "$kavrin")/KavrinRes.dll" >"$lib"
    expect_library_failure "truncated archive"
    mkdir -p "$work/bad/strings"
    printf '12x\tbroken\n' >"$work/bad/strings/1033.tsv"
    rm -f "$lib"
    (cd "$work/bad" && zip -q -X "$lib" strings/1033.tsv)
    expect_library_failure "damaged string table"
    rm -f "$lib"
    mkdir "$lib"
    expect_library_failure "a folder of that name"
    ;;

  damaged_skin)
    # The archive opens, but what the skin needs is damaged: the program says what and fails.
    private_copy
    lib="$work/bin/KavrinRes.dll"
    mkdir -p "$work/bad/skin" "$work/bad/bitmap"
    for lang in 1033 1041 1042 1049; do printf '<component><item type="button"' >"$work/bad/skin/$lang.xml"; done
    cp "$(dirname "$kavrin")/KavrinRes.dll" "$lib"
    (cd "$work/bad" && zip -q -X "$lib" skin/*.xml)
    timeout 20 "$work/bin/kavrin" "$work" 2>"$work/skin.err"
    code=$?
    [ $code -eq 1 ] || fail "damaged description: exit status $code, expected 1"
    grep -qx "Kavrin: The resource file is damaged!! Please re-install the software." "$work/skin.err" ||
      fail "damaged description: no message"
    grep -q '^skin/10[34][139].xml: ' "$work/skin.err" || fail "damaged description not named"

    # One bitmap cut short, one missing.
    cp "$(dirname "$kavrin")/KavrinRes.dll" "$lib"
    unzip -q -o "$lib" bitmap/509.bmp -d "$work/bad"
    head -c 40 "$work/bad/bitmap/509.bmp" >"$work/bad/bitmap/509.cut" && mv "$work/bad/bitmap/509.cut" "$work/bad/bitmap/509.bmp"
    (cd "$work/bad" && zip -q -X "$lib" bitmap/509.bmp && zip -q -d "$lib" bitmap/510.bmp)
    timeout 20 "$work/bin/kavrin" "$work" 2>"$work/bitmap.err"
    code=$?
    [ $code -eq 1 ] || fail "damaged bitmaps: exit status $code, expected 1"
    grep -qx "bitmap/509.bmp (button_close_normal.bmp) cannot be decoded" "$work/bitmap.err" ||
      fail "cut bitmap not named"
    grep -qx "bitmap/510.bmp (button_close_hover.bmp) is missing" "$work/bitmap.err" ||
      fail "missing bitmap not named"
    ;;

  message_box_on_screen)
    # The real box: shown with the caption "Kavrin", the program ends when it is answered.
    private_copy
    unset KAVRIN_MESSAGE_BOXES
    "$work/bin/kavrin" 2>"$work/box.err" &
    pid=$!
    started+=("$pid")
    box=$(wait_window "$pid" Kavrin 30) || fail "no message box"
    import -window root "$work/message_box.png" 2>/dev/null
    xdotool windowfocus --sync "$box" key Return
    wait_exit "$pid" 15 || fail "the box did not close"
    [ "$code" -eq 1 ] || fail "exit status $code, expected 1"
    ;;

  second_start)
    start_first
    xdotool windowunmap --sync "$first_window"
    wait_window "$first" Ardentia 0 >/dev/null && fail "the window should be hidden now"
    # In the user's language: Korean under a Korean locale.
    LANG=ko_KR.UTF-8 run_kavrin second
    [ $rc -eq 0 ] || fail "second start: exit status $rc"
    [ "$err" = "Kavrin: 이미 실행 중 입니다." ] || fail "second start said: $err"
    wait_window "$first" Ardentia 10 >/dev/null || fail "the first window was not shown again"
    kill -0 "$first" || fail "the first copy ended"
    [ "$(xdotool search --pid "$first" --name '^Ardentia$' | wc -l)" -ge 1 ] || fail "no window"
    ;;

  uninstall_closes_running_copy)
    start_first
    LANG=ru_RU.UTF-8 run_kavrin uninstall UNINSTALL
    [ $rc -eq 0 ] || fail "uninstall: exit status $rc"
    [ "$err" = $'Kavrin: Для удаления\nзапущенная программа будет закрыта.' ] ||
      fail "uninstall said: $err"
    wait_exit "$first" 10 || fail "the running copy did not close"
    [ "$code" -eq 0 ] || fail "the running copy ended with $code"
    ;;

  uninstall_alone)
    begin=$SECONDS
    run_kavrin uninstall uninstall
    [ $rc -eq 0 ] || fail "exit status $rc"
    [ -z "$err" ] || fail "said: $err"
    [ $((SECONDS - begin)) -lt 5 ] || fail "took too long"
    ;;

  two_words_start_normally)
    start_first
    LANG=C run_kavrin second uninstall now
    [ $rc -eq 0 ] || fail "exit status $rc"
    [ "$err" = "Kavrin: It is already running." ] || fail "said: $err"
    sleep 0.5
    kill -0 "$first" || fail "the running copy was closed"
    ;;

  crashed_copy_does_not_block)
    start_first
    kill -9 "$first"
    wait "$first" 2>/dev/null
    [ -S "$XDG_RUNTIME_DIR/Ardentia.sock" ] || fail "expected the crash to leave its socket"
    start_first
    run_kavrin uninstall uninstall
    [ $rc -eq 0 ] || fail "uninstall after the restart: exit status $rc"
    wait_exit "$first" 10 || fail "the new copy does not answer"
    ;;

  held_lock_without_window)
    # A copy that holds the lock but shows no window (starting up, or hung) does not stop a start.
    exec 9>"$XDG_RUNTIME_DIR/Ardentia.lock"
    flock -n 9 || fail "could not take the lock"
    start_first
    run_kavrin uninstall uninstall
    [ $rc -eq 0 ] || fail "uninstall: exit status $rc"
    [ -z "$err" ] || fail "uninstall said: $err"
    kill -0 "$first" || fail "nothing answers for this copy, so nothing may close it"
    ;;

  write_protected_card)
    # A card with its lock switch on: listed, its interrupted recording read but not
    # repaired, and the user told so once.
    fixtures="$(dirname "$kavrin")/kavrin-fixtures"
    card="$work/card"
    locked="$work/locked"
    mkdir -p "$card/NORMAL" "$card/EVENT" "$locked"
    "$fixtures" clip --generation atoms --frames 30 --interrupted \
      "$card/EVENT/2017_0125_103000_EVT_EXIT.AVI" || fail "no clip"
    before=$(md5sum "$card/EVENT/2017_0125_103000_EVT_EXIT.AVI")
    if ! mount --bind "$card" "$locked" 2>/dev/null; then
      echo "no bind mount here; case skipped"
      exit 77
    fi
    unmount_locked() { umount -l "$locked" 2>/dev/null; }
    trap 'e2e_cleanup; unmount_locked' EXIT
    mount -o remount,bind,ro "$locked" 2>/dev/null || fail "no read-only remount"
    "$kavrin" "$locked" 2>"$work/ro.err" &
    pid=$!
    started+=("$pid")
    wait_window "$pid" Ardentia 30 >/dev/null || fail "no window"
    said=0
    for _ in $(seq 100); do
      said=$(grep -c -e "write-protected" -e "쓰기 금지" -e "書き込み禁止" -e "защищена от записи" \
        "$work/ro.err")
      [ "$said" -ge 1 ] && break
      sleep 0.1
    done
    sleep 1
    said=$(grep -c -e "write-protected" -e "쓰기 금지" -e "書き込み禁止" -e "защищена от записи" \
      "$work/ro.err")
    [ "$said" -eq 1 ] || fail "the write protection was told $said times"
    [ "$(md5sum "$card/EVENT/2017_0125_103000_EVT_EXIT.AVI")" = "$before" ] || fail "the file changed"
    ;;

  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS ($case_name)"
