#!/usr/bin/env bash
# lococode over several image shapes, every accepted N in both modes, and the
# first refused N on either side: no crash, no sanitizer finding, the
# expected status.
source "$(dirname "$0")/common.sh" "$1"
sweep_single_pass lococode 1 "${SHAPES[@]}"
finish
