#!/usr/bin/env bash
# Renders the resource library's PNG images from their SVG sources:
# resources/library_src/png/<id>.svg -> resources/library/png/<id>.png
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../library/png"
mkdir -p "$out"
for svg in "$here"/png/*.svg; do
  id="$(basename "$svg" .svg)"
  rsvg-convert --format=png --output="$out/$id.png" "$svg"
  echo "png/$id.png"
done
