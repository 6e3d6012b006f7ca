#!/usr/bin/env bash
# Draws the Velmora icons: a disk-usage ring around a "V", on a deep indigo tile.
# Needs ImageMagick 6 (convert) and python3 (for the .icns container). Run from anywhere;
# writes the bundle icons here and the 1254x1254 application icon into ui/public/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
public="$here/../ui/public"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One drawing at 1254 px; every other size is scaled from it. The ring is a disk-usage chart:
# arcs measured clockwise from twelve o'clock.
python3 - "$work/ring.mvg" <<'PY'
import math, sys
cx = cy = 627
r = 400
def point(deg, radius):
    a = math.radians(deg - 90)
    return cx + radius * math.cos(a), cy + radius * math.sin(a)
def sector(start, end, colour, width=118):
    # Drawn as a filled band (outer edge out, inner edge back): stroked open arcs come out closed.
    steps = max(2, int((end - start) * 2))
    outer = [point(start + (end - start) * i / steps, r + width / 2) for i in range(steps + 1)]
    inner = [point(start + (end - start) * i / steps, r - width / 2) for i in range(steps + 1)]
    pts = " ".join("%.2f,%.2f" % p for p in outer + inner[::-1])
    return f"push graphic-context stroke none fill '{colour}' polygon {pts} pop graphic-context\n"
with open(sys.argv[1], "w") as out:
    out.write(sector(0, 360, "#334155"))
    out.write(sector(0, 228, "#22d3ee"))
    out.write(sector(236, 298, "#a78bfa"))
    out.write(sector(306, 334, "#f59e0b"))
    out.write("push graphic-context fill none stroke white stroke-width 100 stroke-linecap round "
              "stroke-linejoin round polyline 480,505 627,785 774,505 pop graphic-context\n")
PY
draw() {  # $1 = background (an image spec), $2 = output
  convert -size 1254x1254 "$1" -draw "$(cat "$work/ring.mvg")" "$2"
}

# Full-bleed RGB for the page's icon and favicon.
draw "gradient:#3730a3-#0f172a" "$work/app.png"
convert "$work/app.png" -alpha off -depth 8 -strip -define png:color-type=2 "$public/velmora.png"
cp "$public/velmora.png" "$public/favicon.png"

# Rounded tile with transparent corners for the window and bundle icons.
convert -size 1254x1254 xc:none -fill white -draw "roundrectangle 40,40 1213,1213 260,260" "$work/mask.png"
convert "$work/app.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/tile.png"

size() { convert "$work/tile.png" -resize "$1x$1" -depth 8 -strip -define png:color-type=6 "$2"; }
size 32 "$here/32x32.png"
size 128 "$here/128x128.png"
size 256 "$here/128x128@2x.png"
size 512 "$here/icon.png"
for s in 16 24 32 48 64 256; do size "$s" "$work/ico-$s.png"; done
convert "$work"/ico-16.png "$work"/ico-24.png "$work"/ico-32.png "$work"/ico-48.png \
  "$work"/ico-64.png "$work"/ico-256.png "$here/icon.ico"
for s in 16 32 64 128 256 512 1024; do size "$s" "$work/icns-$s.png"; done

# .icns: "icns", total length, then (type, length, PNG) records, all big-endian.
python3 - "$work" "$here/icon.icns" <<'PY'
import struct, sys
work, out = sys.argv[1], sys.argv[2]
records = [("icp4", 16), ("ic11", 32), ("icp5", 32), ("ic12", 64), ("ic07", 128), ("ic13", 256),
           ("ic08", 256), ("ic14", 512), ("ic09", 512), ("ic10", 1024)]
body = b""
for kind, px in records:
    data = open(f"{work}/icns-{px}.png", "rb").read()
    body += kind.encode() + struct.pack(">I", len(data) + 8) + data
open(out, "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
