# Shared pieces of the sweeps: test images made with awk, and running one
# program case while watching for crashes and sanitizer findings.
# Usage from a sweep: source "$(dirname "$0")/common.sh" "$1"
set -u
BIN_DIR=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/output"
cd "$WORK" || exit 1
FAILURES=0
CASES=0

# mkpgm FILE WIDTH HEIGHT [noise|smooth|flat]: an ASCII greyscale image.
mkpgm() {
    awk -v w="$2" -v h="$3" -v kind="${4:-smooth}" -v path="$1" 'BEGIN {
        srand(7); printf "P2\n#%s\n%d %d\n255\n", path, w, h
        for (y = 0; y < h; y++) { for (x = 0; x < w; x++) {
            if (kind == "noise") v = int(rand() * 256)
            else if (kind == "flat") v = 200
            else v = (x * 3 + y * 5 + (x * y) % 17) % 256
            printf "%d\t", v }
          printf "\n" } }' > "$1"
}

# run_case EXPECTED_STATUS PROGRAM ARGS...: the status must be the one
# expected (0 finished, 1 refused); anything else is a crash or a finding.
run_case() {
    local expected=$1; shift
    local program=$1; shift
    CASES=$((CASES + 1))
    "$BIN_DIR/$program" "$@" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null
    local status=$?
    if [ "$status" -ne "$expected" ] || grep -q -E 'Sanitizer|runtime error' "$WORK/stderr"; then
        FAILURES=$((FAILURES + 1))
        echo "FAIL: $program $* -> status $status (expected $expected)"
        head -n 20 "$WORK/stderr"
    fi
}

finish() {
    echo "$CASES cases, $((CASES - FAILURES)) passed, $FAILURES failed"
    [ "$FAILURES" -eq 0 ]
}

# The shapes most sweeps run over: "P Q kind".
SHAPES=("12 12 smooth" "17 6 noise" "5 19 smooth" "1 9 noise" "9 2 flat")

# sweep_single_pass PROGRAM FIRST_N [SHAPE ...]: every N from FIRST_N to
# Q - 1 in both modes must finish; N = Q and N = FIRST_N - 1 must be refused.
sweep_single_pass() {
    local program=$1 first=$2; shift 2
    local shape P Q N
    for shape in "$@"; do
        set -- $shape
        P=$1 Q=$2
        mkpgm in.pgm "$P" "$Q" "$3"
        for ((N = first; N <= Q - 1; N++)); do
            run_case 0 "$program" "$P" "$Q" in.pgm "$N" 0
            run_case 0 "$program" "$P" "$Q" in.pgm "$N" 1
        done
        run_case 1 "$program" "$P" "$Q" in.pgm "$Q" 1
        run_case 1 "$program" "$P" "$Q" in.pgm $((first - 1)) 0
    done
}
