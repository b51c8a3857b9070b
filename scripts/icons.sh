#!/usr/bin/env bash
# Makes the PNG icons in ui/icons again: 16 and 32 px from the hand-drawn pixel art, the other
# sizes rendered from the scalable icon; then the Windows program's icon from the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh librsvg2-bin imagemagick
cd ui/icons
for size in 16 32; do
  convert "quorix-$size.xpm" -strip "png32:quorix-$size.png"
done
for size in 22 24 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" example.corvanne.Quorix.svg >"quorix-$size.png"
done
convert quorix-{16,24,32,48,64,256}.png quorix.ico
ls -l quorix-*.png quorix.ico
