#!/bin/sh
# Draws the loading dialogs' pictures: the 100 x 100 busy animation (GIF 327) from twelve SVG
# frames, and the 557 x 114 banner of the start-up window (bitmap 311) from banner.svg.
# Needs rsvg-convert and ImageMagick's convert. Writes into resources/program/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$here/../../program
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Twelve dots on a ring; the bright one walks clockwise and leaves a fading tail.
i=0
while [ $i -lt 12 ]; do
  {
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
    d=0
    while [ $d -lt 12 ]; do
      age=$(( (i - d + 12) % 12 ))
      # The colour fades from full blue for the leading dot towards a pale blue for the
      # oldest; GIF transparency is all or nothing, so the dots stay opaque.
      fill=$(awk -v a=$age 'BEGIN { t = a / 11; printf "#%02x%02x%02x", 61 + t * (213 - 61), 127 + t * (226 - 127), 214 + t * (243 - 214) }')
      r=$(awk -v a=$age 'BEGIN { printf "%.1f", (a == 0 ? 8.5 : (a < 3 ? 7.5 : 6.5)) }')
      echo "  <circle cx=\"50\" cy=\"13\" r=\"$r\" fill=\"$fill\" transform=\"rotate($((d * 30)) 50 50)\"/>"
      d=$((d + 1))
    done
    echo '  <circle cx="50" cy="50" r="15" fill="none" stroke="#9bb8de" stroke-width="3"/>'
    echo '  <rect x="40" y="44" width="20" height="13" rx="3" fill="#5d6f86"/>'
    echo '  <circle cx="50" cy="50.5" r="4.2" fill="#e8eef6"/>'
    echo '</svg>'
  } > "$work/frame$(printf %02d $i).svg"
  rsvg-convert -w 100 -h 100 -o "$work/frame$(printf %02d $i).png" "$work/frame$(printf %02d $i).svg"
  i=$((i + 1))
done
convert -delay 8 -loop 0 -dispose Background "$work"/frame*.png -layers OptimizeTransparency \
  "$out/gif/327.gif"

rsvg-convert -w 557 -h 114 -o "$work/banner.png" "$here/banner.svg"
convert "$work/banner.png" -background '#1c2533' -alpha remove -type TrueColor BMP3:"$out/bitmap/311.bmp"
