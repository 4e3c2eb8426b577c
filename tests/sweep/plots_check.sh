#!/usr/bin/env bash
# scripts/plot_sweep.py on a small sweep of two 8-bit images and a 16-bit one: the six figures as
# PNG and SVG under the results folder's plots/, and a refusal of a folder
# without results. Exit 77 (skipped) when the system Python has no matplotlib.
# Usage: plots_check.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$1 source=$2
/usr/bin/python3 -c "import matplotlib" 2>/dev/null || { echo "skipped: no matplotlib for /usr/bin/python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/images"
for step in 7 3; do
  { echo P2; echo "19 14"; echo 255
    for ((i = 0; i < 19 * 14; i++)); do printf '%d ' $(( (i * step + i / 19 * 5) % 256 )); done
    echo; } >"$work/images/step$step.pgm"
done
{ echo P2; echo "13 11"; echo 65535
  for ((i = 0; i < 13 * 11; i++)); do printf '%d ' $(( (i * 977 + i / 13 * 4099) % 65536 )); done
  echo; } >"$work/images/wide.pgm"
"$bin/mojette-sweep" --coders gapcode,stcode,ctxcodec --n 2-4 --rounds 1,2 --out "$work/out" "$work/images" \
  >/dev/null 2>&1
"$source/scripts/plot_sweep.py" "$work/out"
for figure in bpp best rounds estimate_file seconds bins_per_pixel; do
  head -c 8 "$work/out/plots/$figure.png" | od -An -c | grep -q 'P   N   G' || { echo "$figure.png is no PNG"; exit 1; }
  grep -q '<svg' "$work/out/plots/$figure.svg" || { echo "$figure.svg is no SVG"; exit 1; }
done
mkdir "$work/empty"
if "$source/scripts/plot_sweep.py" "$work/empty" 2>"$work/error"; then echo "an empty folder was plotted"; exit 1; fi
grep -q "ERROR: $work/empty holds no results.csv rows" "$work/error"
echo "ok: twelve figures"
