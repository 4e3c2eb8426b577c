#!/usr/bin/env bash
# Builds the suite (Release) and runs the main job on the bundled sample image:
# ctxcodec codes it in two rounds with N = 8, decodes both rounds again and
# rebuilds the image exactly. The outputs go to ./output/ under the folder this
# is started from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DMOJETTE_TESTS=OFF -DMOJETTE_BENCH=OFF >/dev/null
cmake --build "$root/build" -j "$jobs"
mkdir -p output
"$root/build/bin/ctxcodec" 512 512 "$root/data/camera.pgm" 8 2
