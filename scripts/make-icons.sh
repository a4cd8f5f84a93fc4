#!/usr/bin/env bash
# Renders the program's icon from its drawing, packaging/icons/transhoralisquelva.svg, into the
# PNGs the Linux desktop uses (hicolor sizes) and the Windows .ico (16, 32, 48 and 256 px),
# beside the drawing. Run it after changing the drawing and commit what it writes; the builds
# take the files as they are. Installs rsvg-convert and icotool (Debian's librsvg2-bin,
# icoutils) when missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=apt-packages.sh
source "$root/scripts/apt-packages.sh"
th_install_packages iconos librsvg2-bin icoutils
icons="$root/packaging/icons"
svg="$icons/transhoralisquelva.svg"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "$icons/transhoralisquelva-$size.png" "$svg"
done
# Windows draws 16 to 48 px from bitmaps; 256 px is stored as PNG (-r) to keep the file small.
icotool -c -o "$icons/transhoralisquelva.ico" \
  "$icons/transhoralisquelva-16.png" "$icons/transhoralisquelva-32.png" \
  "$icons/transhoralisquelva-48.png" -r "$icons/transhoralisquelva-256.png"
echo "Iconos en $icons"
