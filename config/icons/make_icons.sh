#!/usr/bin/env bash
# Draws the product icon and writes the bundle icons from it. Run by hand when the icon changes;
# the outputs are committed so the build needs no image tools.
set -euo pipefail
cd "$(dirname "$0")"

draw() {  # draw SIZE OUTPUT: the icon drawn at 512 pixels, scaled down to SIZE
  convert -size 512x512 xc:none \
    -fill '#0f6b5c' -draw 'roundrectangle 16,16 495,495 96,96' \
    -fill none -stroke white -strokewidth 44 -draw 'circle 240,236 240,106' \
    -stroke '#f2c14e' -strokewidth 48 -draw 'line 300,300 400,400' \
    -resize "${1}x${1}" "$2"
}

draw 32 32x32.png
draw 128 128x128.png
draw 256 128x128@2x.png
for s in 16 24 48 64; do draw "$s" "tmp-$s.png"; done
cp 32x32.png tmp-32.png
cp 128x128@2x.png tmp-256.png
convert tmp-16.png tmp-24.png tmp-32.png tmp-48.png tmp-64.png tmp-256.png icon.ico
draw 512 tmp-512.png

# icns: a header, then one block per image (type, length, PNG bytes).
python3 - <<'PY'
import struct
blocks = b""
for kind, name in ((b"ic07", "128x128.png"), (b"ic08", "128x128@2x.png"), (b"ic09", "tmp-512.png")):
    data = open(name, "rb").read()
    blocks += kind + struct.pack(">I", 8 + len(data)) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(blocks)) + blocks)
PY
rm -f tmp-*.png
