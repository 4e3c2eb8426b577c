#!/usr/bin/env bash
# caliccode over several image shapes, every accepted N (3 to Q - 1) in both
# modes, and the first refused N on either side: no crash, no sanitizer
# finding, the expected status. Even N make the raster of projection N - 2
# run past its slot every time.
source "$(dirname "$0")/common.sh" "$1"
sweep_single_pass caliccode 3 "12 12 smooth" "17 6 noise" "5 19 smooth" "1 9 noise" "9 4 flat"
finish
