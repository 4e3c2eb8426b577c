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
# The runner never replaces a results folder by itself: the main job
# replaces only its own earlier results (a meta.json whose command names
# these images), and leaves any other sweep in ./sweep/ to the runner's refusal.
replace=()
if [ -f ./sweep/meta.json ] && grep -qF "\"$root/data/\"" ./sweep/meta.json; then replace=(--force); fi
"$root/build/bin/mojette-sweep" "${replace[@]}" --out ./sweep/ "$root/data/"
/usr/bin/python3 "$root/scripts/plot_sweep.py" ./sweep/
