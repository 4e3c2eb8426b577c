#!/usr/bin/env bash
# Installs the built library into a throwaway prefix, builds the predictor
# added from outside (examples/new_predictor) against the installed package
# alone, and runs its two programs on the sample image: avgcode with the
# eleven's command line and report, and avg-sweep with avgcode among its
# coders.
# Usage: new_predictor_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$source/examples/new_predictor" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" -j2 >/dev/null
bin=$work/example

"$bin/avgcode" --help | grep -q '^usage: avgcode P Q IMAGE N TYPE$'
"$bin/avgcode" --help | grep -q 'with the rounded mean of the west and north neighbours\.$'

mkdir -p "$work/run/output"
cd "$work/run"
for type in 0 1; do
    out=$("$bin/avgcode" 512 512 "$source/data/camera.pgm" 4 $type)
    echo "$out" | grep -E '^(Intra|Inter)-enc\. compression ratio = '
    [ -f output/projINTRA-3.pgm ] || [ $type = 1 ]
    [ -f output/projINTER-3.pgm ] || [ $type = 0 ]
done
# Outside its limits it refuses as the eleven do.
if "$bin/avgcode" 512 512 "$source/data/camera.pgm" 512 1 >refusal; then exit 1; fi
grep -q '^ERROR: ' refusal

"$bin/avg-sweep" --coders avgcode,stdcode --n 2,4 --jobs 2 --out "$work/sweep" "$source/data/camera.pgm" >/dev/null 2>"$work/sweep.log"
rows=$(grep -c ',avgcode,' "$work/sweep/results.csv")
echo "avgcode rows: $rows"
[ "$rows" -eq 4 ]
! grep ',avgcode,' "$work/sweep/results.csv" | grep -q 'failed'
# Its rule's inverse gives every avgcode row a coded file, decoded again.
files=$(grep ',avgcode,' "$work/sweep/results.csv" | grep -cE ',yes,[0-9]+,[0-9.]+,ok')
echo "avgcode rows with a file: $files"
[ "$files" -eq 4 ]
