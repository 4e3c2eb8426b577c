# Shared pieces of the sharded-sweep tests (over ssh, over Slurm): their two
# small images and plan, and the check that a merged folder equals a
# one-machine run of the same plan.
# Usage: source "$(dirname "$0")/shard_support.sh"

# shard_images DIR: writes a.pgm and b.pgm (21 x 17) into DIR and sets
# `plan` to the runner's arguments over them.
shard_images() {
  mkdir -p "$1"
  local name x y v
  for name in a b; do
    {
      echo P2; echo "# $name"; echo "21 17"; echo 255
      for ((y = 0; y < 17; y++)); do
        for ((x = 0; x < 21; x++)); do
          [ $name = a ] && v=$(( (x * 7 + y * 3 + x * y % 13) % 256 )) || v=$(( (x * x + 5 * y) % 256 ))
          printf '%d ' "$v"
        done
        echo
      done
    } >"$1/$name.pgm"
  done
  plan=(--coders gapcode,stcode,ctxcodec --n 2-5 --rounds 1,2 "$1/")
}

# same_as_one_machine MERGED ONE HOW: MERGED's results.csv equals ONE's apart
# from the seconds column, and its baselines.csv byte for byte; HOW names
# the shards in the closing line.
same_as_one_machine() {
  /usr/bin/python3 - "$1/results.csv" "$2/results.csv" "$3" <<'PY'
import csv, sys
def rows(path):
    with open(path, newline="") as f:
        table = list(csv.reader(f))
    seconds = table[0].index("seconds")
    return [r[:seconds] + r[seconds + 1:] for r in table]
merged, one = rows(sys.argv[1]), rows(sys.argv[2])
if merged != one or len(one) < 2:
    sys.exit("merged results differ from the one-machine run: %d against %d rows" % (len(merged), len(one)))
print("ok: %d rows from %s equal the one-machine run" % (len(one) - 1, sys.argv[3]))
PY
  cmp "$1/baselines.csv" "$2/baselines.csv"
}
