#!/usr/bin/env bash
# ctxcodec over several image shapes, N and round counts: no crash, no
# sanitizer finding, the expected status, and after every finished run the
# rebuilt image equal to the input as written and to the pre-image.
source "$(dirname "$0")/common.sh" "$1"

# Samples of an output image, without its header lines.
samples() { tail -n +4 "$1"; }

# rounds_fit P Q N ROUNDS: 0 when every later round's image fits the first.
rounds_fit() {
    awk -v P="$1" -v Q="$2" -v N="$3" -v L="$4" 'BEGIN {
        first = P * Q
        for (r = 1; r < L; r++) {
            rows = Q + N - 1; cols = int((P + N - 1) / N) + N - 1
            P = rows > cols ? rows : cols; Q = rows > cols ? cols : rows
            if (P * Q > first) exit 1
        }
        exit 0 }'
}

for shape in "16 16 smooth" "23 9 noise" "7 30 noise" "12 12 flat" "40 6 smooth"; do
    set -- $shape
    W=$1 H=$2
    mkpgm in.pgm "$W" "$H" "$3"
    small=$((W < H ? W : H))
    for ((N = 2; N <= small - 1 && N <= 12; N += 2)); do
        for L in 1 2 4; do
            rm -f output/*.pgm
            if rounds_fit $((W > H ? W : H)) "$small" "$N" "$L"; then
                run_case 0 ctxcodec "$W" "$H" in.pgm "$N" "$L"
                if [ ! -f output/image-0-R.pgm ] || ! cmp -s <(samples output/image.pgm) <(samples output/image-0-R.pgm) ||
                   ! cmp -s <(samples output/pre-img.pgm) <(samples output/image-0-R.pgm); then
                    FAILURES=$((FAILURES + 1))
                    echo "FAIL: ctxcodec $W $H in.pgm $N $L did not rebuild its input"
                fi
            else
                run_case 1 ctxcodec "$W" "$H" in.pgm "$N" "$L"
            fi
        done
    done
    run_case 1 ctxcodec "$W" "$H" in.pgm 1 1
    run_case 1 ctxcodec "$W" "$H" in.pgm "$small" 1
    run_case 1 ctxcodec "$W" "$H" in.pgm 2 21
done
finish
