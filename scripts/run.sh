#!/usr/bin/env bash
# Builds the suite (Release) and runs the main job: the experiment runner
# over the bundled images (data/), every coder by mode or rounds by N beside
# the standard coders, on all cores. The results, with their plots, go to
# ./sweep/ under the folder this is started from, and the summary is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DMOJETTE_TESTS=OFF -DMOJETTE_BENCH=OFF >/dev/null
cmake --build "$root/build" -j "$jobs"
"$root/build/bin/mojette-sweep" --out ./sweep/ "$root/data/"
/usr/bin/python3 "$root/scripts/plot_sweep.py" ./sweep/
