#!/usr/bin/env bash
# The layer check passes on the sources and fails on a tree where an include goes up.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
check="$src/scripts/check-layers"
"$check" "$src"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
tree() {  # a fresh tree with one line per "path:line" argument
  rm -rf "$scratch/t"
  for spec in "$@"; do
    mkdir -p "$scratch/t/$(dirname "${spec%%:*}")"
    printf '%s\n' "${spec#*:}" >>"$scratch/t/${spec%%:*}"
  done
}
expect() {  # expect pass|fail, then the tree
  local want=$1
  shift
  tree "$@"
  if "$check" "$scratch/t" >"$scratch/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "layers_test: expected $want for $*, got $got:"
    cat "$scratch/out"
    exit 1
  fi
}
expect pass 'shell/a.cpp:#include "engine/player.h"' 'views/b.h:#include "skin/base_wnd.h"' \
  'engine/c.cpp:#include "engine/d.h"' 'cli/d.cpp:#include "defog/defog_filter.h"'
expect fail 'engine/a.cpp:#include "shell/shell_shared.h"'
expect fail 'library/a.h:#include "skin/string_ids.h"'
expect fail 'defog/a.cpp:#include "views/map_dlg.h"'
expect fail 'library/ui/a.cpp:#include <wx/window.h>'
expect fail 'engine/a.cpp:  #  include "views/playlist_dlg.h"'
expect fail 'cli/a.cpp:#include "shell/main_frame.h"'
echo "layers_test: passed"
