#!/usr/bin/env bash
# Installs the built library into a throwaway prefix, builds the README's
# example against the installed package alone, and runs it on the sample
# image: two coders, one bpp line each.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$source/examples/coder_call" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null
out=$("$work/example/coder_call" "$source/data/camera.pgm")
echo "$out"
[ "$(echo "$out" | grep -cE '^(gapcode|ctxcodec): [0-9]+\.[0-9]{4} bpp$')" -eq 2 ]
