#!/usr/bin/env bash
# ctxrounds and ctxrounds2 over landscape, portrait, square, thin and noisy
# images, N from 2 to 12 and the largest accepted, and 0 to 6 rounds (noise makes many escapes and
# list entries; small images with a large N make later rounds that do not
# fit, which must be refused): no crash, no sanitizer finding, and status 0,
# or 1 for a refusal with one "ERROR: " line.
source "$(dirname "$0")/common.sh" "$1"

# run_round_case PROGRAM ARGS...: a finished run, or a refusal with one line.
run_round_case() {
    local program=$1; shift
    CASES=$((CASES + 1))
    "$BIN_DIR/$program" "$@" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null
    local status=$?
    local ok=0
    if [ "$status" -eq 0 ]; then
        ok=1
    elif [ "$status" -eq 1 ] && tail -n 1 "$WORK/stdout" | grep -q '^ERROR: round .* would code'; then
        ok=1
    fi
    if [ "$ok" -ne 1 ] || grep -q -E 'Sanitizer|runtime error' "$WORK/stderr"; then
        FAILURES=$((FAILURES + 1))
        echo "FAIL: $program $* -> status $status"
        tail -n 3 "$WORK/stdout"
        head -n 20 "$WORK/stderr"
    fi
}

for shape in "16 16 smooth" "24 9 noise" "7 20 noise" "40 5 noise" "33 31 noise" "6 4 flat" "64 64 noise"; do
    set -- $shape
    P=$1 Q=$2
    mkpgm in.pgm "$P" "$Q" "$3"
    small=$((P < Q ? P : Q))
    # Every N up to 12, and the largest one accepted.
    ns=$(seq 2 $((small - 1 < 12 ? small - 1 : 12)))
    [ $((small - 1)) -gt 12 ] && ns="$ns $((small - 1))"
    for N in $ns; do
        for program in ctxrounds ctxrounds2; do
            for rounds in 0 1 2 3 6; do
                run_round_case "$program" "$P" "$Q" in.pgm "$N" "$rounds"
            done
        done
    done
    for program in ctxrounds ctxrounds2; do
        run_case 1 "$program" "$P" "$Q" in.pgm 1 2
        run_case 1 "$program" "$P" "$Q" in.pgm "$small" 2
        run_case 1 "$program" "$P" "$Q" in.pgm 3 -1
        run_case 1 "$program" "$P" "$Q" in.pgm 3
    done
done
finish
