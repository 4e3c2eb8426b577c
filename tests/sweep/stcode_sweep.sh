#!/usr/bin/env bash
# stcode over several image shapes, every N in INTRA mode and every N in
# INTER mode (refused where the S-transform cascade is undefined), and the
# first refused N: no crash, no sanitizer finding, the expected status.
source "$(dirname "$0")/common.sh" "$1"

# 0 when stcode codes P, Q, N in INTER mode, 1 when it refuses them: some pair
# of neighbouring projections splits later in the next one, or a raster of
# Q + N - 1 rows overruns its slot.
inter_status() {
    local P=$1 Q=$2 N=$3 p0 i own next
    p0=$(((P + N - 1) / N))
    for ((i = 0; i < N - 1; i++)); do
        own=$((P % (p0 + i))); ((own == 0)) && own=$((p0 + i))
        next=$((P % (p0 + i + 1))); ((next == 0)) && next=$((p0 + i + 1))
        ((next > own)) && { echo 1; return; }
    done
    ((N >= 2 && (N - 1) * (N - 1) + N * p0 - P > Q)) && { echo 1; return; }
    echo 0
}

for shape in "${SHAPES[@]}" "64 20 noise"; do
    set -- $shape
    P=$1 Q=$2
    mkpgm in.pgm "$P" "$Q" "$3"
    for ((N = 1; N <= Q - 1; N++)); do
        run_case 0 stcode "$P" "$Q" in.pgm "$N" 0
        run_case "$(inter_status "$P" "$Q" "$N")" stcode "$P" "$Q" in.pgm "$N" 1
    done
    run_case 1 stcode "$P" "$Q" in.pgm "$Q" 0
    run_case 1 stcode "$P" "$Q" in.pgm 0 1
done
finish
