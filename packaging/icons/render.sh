#!/usr/bin/env bash
# Renders the icon's PNG sizes (hicolor theme and window icon) and the Windows .ico from
# quillex-upgrade.svg. The results are committed, so the build needs neither tool; run
# this again after changing the SVG. Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" quillex-upgrade.svg -o "quillex-upgrade-$size.png"
done
# -strip keeps the files free of time stamps, so a re-render of the same SVG changes nothing.
for size in "${sizes[@]}"; do
  convert "quillex-upgrade-$size.png" -strip "quillex-upgrade-$size.png"
done
convert quillex-upgrade-{16,24,32,48,64,128,256}.png quillex-upgrade.ico
