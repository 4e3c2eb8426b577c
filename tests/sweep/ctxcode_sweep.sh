#!/usr/bin/env bash
# ctxcode over several image shapes, every accepted N in both modes, and the
# first refused N: no crash, no sanitizer finding, the expected status.
source "$(dirname "$0")/common.sh" "$1"
sweep_single_pass ctxcode 1 "12 12 smooth" "17 6 noise" "5 19 noise" "1 9 noise" "9 2 flat" "40 5 noise"
finish
