#!/usr/bin/env bash
# Writes a corpus of natural greyscale images for the coded file's
# benchmarks (binary 8-bit PGMs) into OUT_DIR, from the sample images that
# Debian's python3-skimage ships (public domain or freely licensed, listed
# in its copyright file): the package is downloaded with apt-get, unpacked
# into a temporary folder and not installed; python3-pil converts the
# images to grey. Nothing of it goes into the repository.
# Usage: bench/make_corpus.sh OUT_DIR
#   then: build/bin/symbol_coder_bench OUT_DIR/*.pgm
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download python3-skimage > /dev/null)
dpkg -x "$work"/python3-skimage_*.deb "$work/x"
data=$(find "$work/x" -type d -path '*skimage/data' | head -n 1)
/usr/bin/python3 - "$data" "$out" <<'PY'
import sys
from PIL import Image
data, out = sys.argv[1], sys.argv[2]
# Photographs and scans, 116 000 to 2 000 000 pixels; the synthetic ones
# (checkerboards, logos, phantoms) are left out.
for name in ["astronaut.png", "brick.png", "cell.png", "chelsea.png", "coffee.png", "coins.png", "grass.png",
             "gravel.png", "hubble_deep_field.jpg", "moon.png", "motorcycle_left.png", "page.png", "retina.jpg",
             "rocket.jpg", "text.png"]:
    Image.open(f"{data}/{name}").convert("L").save(f"{out}/{name.rsplit('.', 1)[0]}.pgm")
PY
ls "$out"
