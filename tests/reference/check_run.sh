#!/usr/bin/env bash
# Runs one case of cases.txt in a fresh folder and compares what the program
# printed, its exit status and every file it wrote under ./output/ with the
# recorded run under runs/NAME/, byte for byte. Timing lines are masked.
#
# Usage: check_run.sh BIN_DIR NAME           compare
#        check_run.sh BIN_DIR NAME --update  record the run anew
#
# Runs on the sample image record their files as SHA-256 sums only (they are
# megabytes of ASCII); runs on the small images keep the files themselves, so
# a difference can be shown.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$1 name=$2 mode=${3:-compare}

line=$(grep -E "^$name " "$here/cases.txt") || { echo "no case $name"; exit 2; }
set -- $line
program=$2 P=$3 Q=$4 image=$5 N=$6 last=$7
if [ "$image" = camera ]; then path="$root/data/camera.pgm"; else path="$here/images/$image.pgm"; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/output"
cp "$path" "$work/input.pgm"
(cd "$work" && "$bin/$program" "$P" "$Q" input.pgm "$N" "$last" >stdout.raw 2>stderr </dev/null)
echo $? >"$work/status"
sed -E -e 's/^CPU time = .* secs\.$/CPU time = (masked) secs./' \
       -e 's/^User Time = .* secs\.$/User Time = (masked) secs./' "$work/stdout.raw" >"$work/stdout"
(cd "$work/output" && find . -type f | LC_ALL=C sort | xargs -r sha256sum) >"$work/files.sha256"

expected="$here/runs/$name"
if [ "$mode" = --update ]; then
    rm -rf "$expected"
    mkdir -p "$expected"
    cp "$work/stdout" "$work/status" "$work/files.sha256" "$expected/"
    if [ "$image" != camera ] && [ -n "$(ls -A "$work/output")" ]; then cp -r "$work/output" "$expected/output"; fi
    exit 0
fi

failed=0
for f in status stdout files.sha256; do
    if ! cmp -s "$expected/$f" "$work/$f"; then
        echo "$name: $f differs from the recorded run (first difference):"
        diff "$expected/$f" "$work/$f" | head -n 6
        failed=1
    fi
done
if [ -d "$expected/output" ]; then
    for f in "$expected"/output/*; do
        b=$(basename "$f")
        if ! cmp -s "$f" "$work/output/$b"; then
            echo "$name: output/$b differs:"
            cmp "$f" "$work/output/$b" | head -n 1
            failed=1
        fi
    done
fi
if grep -q -E 'Sanitizer|runtime error' "$work/stderr"; then
    echo "$name: sanitizer finding"; head -n 20 "$work/stderr"; failed=1
fi
exit $failed
