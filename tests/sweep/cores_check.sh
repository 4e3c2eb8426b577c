#!/usr/bin/env bash
# The runner counts the CPUs it may use, not the machine's: under taskset its
# meta.json records the mask's CPUs, runs that many at a time, shares them
# among each run's own threads (MOJETTE_THREADS caps those, never raises
# them past the mask), and a merge lists its shards' cores. Exit 77
# (skipped) without taskset or with fewer than three CPUs to choose from.
# Usage: cores_check.sh BIN_DIR
set -euo pipefail
bin=$1
command -v taskset >/dev/null || { echo "skipped: taskset (util-linux) is missing"; exit 77; }
cpus=($(/usr/bin/python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))'))
[ ${#cpus[@]} -ge 3 ] || { echo "skipped: fewer than three CPUs to choose from"; exit 77; }
two=${cpus[0]},${cpus[1]}
three=$two,${cpus[2]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/images"
{ echo P2; echo "19 14"; echo 255
  for ((i = 0; i < 19 * 14; i++)); do printf '%d ' $(( (i * 7 + i / 19 * 5) % 256 )); done
  echo; } >"$work/images/a.pgm"
plan=(--coders gapcode,ctxcodec --n 2-4 --rounds 1 "$work/images")
failures=0
# check NAME MASK MOJETTE_THREADS CORES JOBS THREADS_PER_RUN SWEEP-ARGUMENTS...
check() {
  local name=$1 mask=$2 limit=$3 cores=$4 jobs=$5 per_run=$6
  shift 6
  if ! env ${limit:+MOJETTE_THREADS=$limit} taskset -c "$mask" "$bin/mojette-sweep" --out "$work/$name" "$@" \
      "${plan[@]}" >/dev/null 2>"$work/$name.err"; then
    echo "FAIL: $name: the sweep failed"; cat "$work/$name.err"; failures=$((failures + 1)); return
  fi
  local got
  got=$(/usr/bin/python3 -c 'import json, sys; m = json.load(open(sys.argv[1]))
print(m["cores"], m["jobs"], m["threads_per_run"])' "$work/$name/meta.json")
  if [ "$got" != "$cores $jobs $per_run" ]; then
    echo "FAIL: $name: cores, jobs, threads per run are $got, not $cores $jobs $per_run"
    failures=$((failures + 1))
  fi
}
check two-cpus "$two" "" 2 2 1                              # every CPU of the mask runs a run
check one-job "$three" "" 3 1 3 --jobs 1                    # one run at a time takes the mask
check capped "$three" 2 3 1 2 --jobs 1                      # MOJETTE_THREADS caps the runs' threads
check not-raised "$two" 8 2 1 2 --jobs 1                    # and never raises them past the mask
check shard-1 "$two" "" 2 2 1 --shard 1/2
check shard-2 "$three" "" 3 3 1 --shard 2/2
"$bin/mojette-sweep" merge "$work/shard-2" "$work/shard-1" --out "$work/merged" >/dev/null
merged=$(/usr/bin/python3 -c 'import json, sys; m = json.load(open(sys.argv[1]))
print(m["cores"], m["jobs"])' "$work/merged/meta.json")
[ "$merged" = "[2, 3] [2, 3]" ] || { echo "FAIL: the merge records cores and jobs $merged, not [2, 3] [2, 3]"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "ok: the runner counts the CPUs of its mask"
[ $failures -eq 0 ]
