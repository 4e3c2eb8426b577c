#!/usr/bin/env bash
# ctxcode over several image shapes, every accepted N in both modes, and the
# first refused N: no crash, no sanitizer finding, the expected status.
source "$(dirname "$0")/common.sh" "$1"

for shape in "12 12 smooth" "17 6 noise" "5 19 noise" "1 9 noise" "9 2 flat" "40 5 noise"; do
    set -- $shape
    P=$1 Q=$2
    mkpgm in.pgm "$P" "$Q" "$3"
    for ((N = 1; N <= Q - 1; N++)); do
        run_case 0 ctxcode "$P" "$Q" in.pgm "$N" 0
        run_case 0 ctxcode "$P" "$Q" in.pgm "$N" 1
    done
    run_case 1 ctxcode "$P" "$Q" in.pgm "$Q" 1
    run_case 1 ctxcode "$P" "$Q" in.pgm 0 0
done
finish
