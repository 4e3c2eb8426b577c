#!/usr/bin/env bash
# A sweep as a Slurm job array: one array task a shard, and the merge as a
# job that starts once every task has ended well.
#
#   scripts/slurm-sweep.sh submit [--shards M] [--sweep PATH] [--sbatch OPTIONS] DIR SWEEP-ARGUMENTS...
#   scripts/slurm-sweep.sh resume DIR
#
# submit: task K runs `mojette-sweep --shard K/M --out DIR/shards/K/ SWEEP-ARGUMENTS`
#   (with --resume when that folder already holds a start), writing its log
#   to DIR/logs/shard-K.log; the merge job (afterok on the whole array)
#   writes the merged results folder DIR/merged/. M is 4 by default, the
#   runner ./build/bin/mojette-sweep; OPTIONS go to every sbatch (a
#   partition, a time limit, --cpus-per-task: the runner uses the CPUs Slurm
#   gives the task). The hosts must share DIR, the images and the runner at
#   the same paths. Prints the two job ids.
# resume: after a task failed (a time limit, a node lost), the merge job
#   never starts; this cancels it, submits again the tasks whose shard is not
#   finished (each goes on from its finished runs) and a new merge after them.
set -euo pipefail

die() { echo "slurm-sweep: ERROR: $*" >&2; exit 1; }
usage() {
  sed -n '5,6p' "$0" | sed 's/^#   /usage: /' >&2
  exit 1
}

# The shard folder K of DIR holds a finished sweep: its meta.json says so.
shard_finished() { grep -q '"finished": true' "$1/shards/$2/meta.json" 2>/dev/null; }

# Submits tasks LIST (such as 1-4 or 2,3) and the merge after them; prints both ids.
submit_jobs() {
  local dir=$1 tasks=$2 M sweep extra
  M=$(cat "$dir/shards.count")
  sweep=$(cat "$dir/sweep.path")
  mapfile -t extra <"$dir/sbatch.options"
  local array merge
  array=$(sbatch --parsable "${extra[@]}" --job-name=mojette-sweep --array="$tasks" \
    --output="$dir/logs/shard-%a.log" "$self" task "$dir")
  array=${array%%;*}
  merge=$(sbatch --parsable "${extra[@]}" --job-name=mojette-merge --dependency="afterok:$array" \
    --output="$dir/logs/merge.log" "$self" merge "$dir")
  merge=${merge%%;*}
  echo "$merge" >"$dir/merge.job"
  echo "array job $array (tasks $tasks of $M), merge job $merge"
}

self=$(readlink -f "$0")
command=${1:-}
[ -n "$command" ] || usage
shift
case "$command" in
  submit)
    M=4 sweep=./build/bin/mojette-sweep options=()
    while [ $# -gt 0 ]; do
      case "$1" in
        --shards) [ $# -ge 2 ] || usage; M=$2; shift 2 ;;
        --sweep) [ $# -ge 2 ] || usage; sweep=$2; shift 2 ;;
        --sbatch) [ $# -ge 2 ] || usage; read -r -a more <<<"$2"; options+=("${more[@]}"); shift 2 ;;
        *) break ;;
      esac
    done
    [ $# -ge 2 ] || usage
    [[ "$M" =~ ^[1-9][0-9]*$ ]] || die "--shards takes a positive number, not '$M'."
    [ -x "$sweep" ] || die "$sweep is not the runner: give its path with --sweep PATH."
    command -v sbatch >/dev/null || die "sbatch is not on the PATH: run this on a Slurm login node."
    dir=$1
    shift
    [ ! -e "$dir/shards.count" ] || die "$dir already holds a submitted sweep: resume it, or choose another folder."
    mkdir -p "$dir/logs" "$dir/shards"
    dir=$(readlink -f "$dir")
    # The runner's arguments, one a line, for every task and for resume.
    printf '%s\n' "$@" >"$dir/sweep.arguments"
    readlink -f "$sweep" >"$dir/sweep.path"
    echo "$M" >"$dir/shards.count"
    printf '%s\n' "${options[@]}" >"$dir/sbatch.options"
    sed -i '/^$/d' "$dir/sbatch.options"
    submit_jobs "$dir" "1-$M"
    ;;
  resume)
    [ $# -eq 1 ] || usage
    [ -f "$1/shards.count" ] || die "$1 holds no submitted sweep."
    dir=$(readlink -f "$1")
    M=$(cat "$dir/shards.count")
    left=()
    for ((K = 1; K <= M; K++)); do shard_finished "$dir" "$K" || left+=("$K"); done
    old=$(cat "$dir/merge.job" 2>/dev/null || true)
    if [ ${#left[@]} -eq 0 ]; then
      [ -f "$dir/merged/meta.json" ] && { echo "every shard is finished and merged"; exit 0; }
      [ -n "$old" ] && scancel "$old" 2>/dev/null || true
      merge=$(sbatch --parsable --job-name=mojette-merge --output="$dir/logs/merge.log" "$self" merge "$dir")
      echo "${merge%%;*}" >"$dir/merge.job"
      echo "every shard is finished: merge job ${merge%%;*}"
      exit 0
    fi
    # A merge waiting on a failed task would never start.
    [ -n "$old" ] && scancel "$old" 2>/dev/null || true
    submit_jobs "$dir" "$(IFS=,; echo "${left[*]}")"
    ;;
  task)
    # Inside the array: SLURM_ARRAY_TASK_ID is K.
    dir=$1
    K=${SLURM_ARRAY_TASK_ID:?task runs inside a Slurm array}
    M=$(cat "$dir/shards.count")
    mapfile -t arguments <"$dir/sweep.arguments"
    again=()
    [ -f "$dir/shards/$K/meta.json" ] || [ -f "$dir/shards/$K/results.csv" ] && again=(--resume)
    exec "$(cat "$dir/sweep.path")" --shard "$K/$M" --out "$dir/shards/$K/" "${again[@]}" "${arguments[@]}"
    ;;
  merge)
    dir=$1
    M=$(cat "$dir/shards.count")
    shards=()
    for ((K = 1; K <= M; K++)); do shards+=("$dir/shards/$K"); done
    exec "$(cat "$dir/sweep.path")" merge "${shards[@]}" --out "$dir/merged/"
    ;;
  *) usage ;;
esac
