#!/usr/bin/env bash
# One bounded fuzzing pass of a libFuzzer target from its corpus. New inputs
# go to a scratch folder, never into the corpus; an input that fails is kept
# under WORK/artifacts/ and named in the output, to be added to the corpus
# once the fault is fixed. A crash, a leak, an input that runs over 5 s or a
# run over 1 GB of memory fails the pass.
#
# A file CORPUS.max_len, beside the corpus folder, holds the longest input
# the pass makes (libFuzzer's -max_len); without it libFuzzer takes the
# longest corpus file, at least 4096 bytes.
#
# Usage: run_fuzz.sh TARGET CORPUS WORK SECONDS
set -u
target=$1 corpus=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
lengths=()
if [ -f "$corpus.max_len" ]; then lengths=(-max_len="$(cat "$corpus.max_len")"); fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=5 -print_final_stats=1 "${lengths[@]}" \
    -artifact_prefix="$work/artifacts/" "$work/new" "$corpus" >"$work/log" 2>&1
status=$?
found=$(ls -A "$work/artifacts")
if [ $status -ne 0 ] || [ -n "$found" ]; then
    echo "$(basename "$target"): fuzzing failed (status $status); the end of its log:"
    tail -n 40 "$work/log"
    for f in $found; do echo "failing input: $work/artifacts/$f (add it to $corpus once fixed)"; done
    exit 1
fi
grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE' "$work/log" || true
exit 0
