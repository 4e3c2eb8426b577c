#!/usr/bin/env bash
# Writes the corpus of fuzz_decode again with the built mojette-encode: four
# whole files of ctxcodec (named for their image, N and rounds), one of them
# larger than 64 KB, single-pass coders' files (named for the coder and
# mode as well, rounds 0), two each of ctxrounds and ctxrounds2 (named the
# same way), two peel-order files (one of four bands), two damaged ones,
# and the files of format versions 1 to 3 that tests/codec/version1 to
# version3 keep (v1_*, v2_*, v3_*).
# Run it after a change of the coded format; codec_test checks that the
# files named for their image are what EncodeImage writes today.
# Usage: tests/fuzz/make_decode_corpus.sh BIN_DIR
set -euo pipefail
bin=$1
out=$(cd "$(dirname "$0")" && pwd)/fuzz_decode
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# tiny: 4 x 3, the samples below; smooth: 20 x 16, (3x + 5y + (xy mod 17)) mod 256;
# noise: 13 x 18 (portrait), a linear congruential sequence.
printf 'P2\n4 3\n255\n10 200 30 45 0 255 7 7 99 120 3 64\n' > "$work/tiny.pgm"
{
    printf 'P2\n20 16\n255\n'
    for ((y = 0; y < 16; ++y)); do for ((x = 0; x < 20; ++x)); do printf '%d ' $(((x * 3 + y * 5 + (x * y) % 17) % 256)); done; echo; done
} > "$work/smooth.pgm"
{
    printf 'P2\n13 18\n255\n'
    s=7
    for ((k = 0; k < 13 * 18; ++k)); do s=$(((s * 1103515245 + 12345) % 2147483648)); printf '%d ' $(((s >> 16) % 256)); done
    echo
} > "$work/noise.pgm"

# wide noise: 220 x 220 of the same sequence, 8 bits a pixel that no coder
# saves: a file of some 70 KB.
{
    printf 'P2\n220 220\n255\n'
    s=11
    for ((k = 0; k < 220 * 220; ++k)); do s=$(((s * 1103515245 + 12345) % 2147483648)); printf '%d\n' $(((s >> 16) % 256)); done
} > "$work/wide.pgm"

"$bin/mojette-encode" "$work/wide.pgm" "$out/wide_noise_220x220_n8_r1.mjc" -n 8 -r 1
"$bin/mojette-encode" "$work/tiny.pgm" "$out/tiny_4x3_n2_r1.mjc" -n 2 -r 1
"$bin/mojette-encode" "$work/smooth.pgm" "$out/smooth_20x16_n4_r2.mjc" -n 4 -r 2
"$bin/mojette-encode" "$work/noise.pgm" "$out/noise_portrait_13x18_n3_r3.mjc" -n 3 -r 3
"$bin/mojette-encode" "$work/smooth.pgm" "$out/gapcode_intra_smooth_20x16_n4_r0.mjc" --coder gapcode -n 4
"$bin/mojette-encode" "$work/smooth.pgm" "$out/lococode_inter_smooth_20x16_n3_r0.mjc" --coder lococode --mode inter -n 3
"$bin/mojette-encode" "$work/smooth.pgm" "$out/caliccode_intra_smooth_20x16_n4_r0.mjc" --coder caliccode -n 4
"$bin/mojette-encode" "$work/smooth.pgm" "$out/ctxcode_intra_smooth_20x16_n4_r0.mjc" --coder ctxcode -n 4
"$bin/mojette-encode" "$work/smooth.pgm" "$out/ctxcode_inter_smooth_20x16_n3_r0.mjc" --coder ctxcode --mode inter -n 3
"$bin/mojette-encode" "$work/smooth.pgm" "$out/caliccode_inter_smooth_20x16_n4_r0.mjc" --coder caliccode --mode inter -n 4
"$bin/mojette-encode" "$work/smooth.pgm" "$out/stcode_inter_smooth_20x16_n3_r0.mjc" --coder stcode --mode inter -n 3
"$bin/mojette-encode" "$work/noise.pgm" "$out/stdcode_inter_noise_13x18_n2_r0.mjc" --coder stdcode --mode inter -n 2
"$bin/mojette-encode" "$work/smooth.pgm" "$out/ctxrounds_inter_smooth_20x16_n4_r2.mjc" --coder ctxrounds -n 4 -r 2
"$bin/mojette-encode" "$work/noise.pgm" "$out/ctxrounds_inter_noise_portrait_13x18_n3_r3.mjc" --coder ctxrounds -n 3 -r 3
"$bin/mojette-encode" "$work/smooth.pgm" "$out/ctxrounds2_inter_smooth_20x16_n4_r2.mjc" --coder ctxrounds2 -n 4 -r 2
"$bin/mojette-encode" "$work/noise.pgm" "$out/ctxrounds2_inter_noise_portrait_13x18_n3_r3.mjc" --coder ctxrounds2 -n 3 -r 3
"$bin/mojette-encode" "$work/smooth.pgm" "$out/peel_smooth_20x16_n3_r0.mjc" --coder peel -n 3
"$bin/mojette-encode" "$work/noise.pgm" "$out/peel_bands_noise_portrait_13x18_n2_r0.mjc" --coder peel -n 2 --band-rows 5
head -c 48 "$out/smooth_20x16_n4_r2.mjc" > "$out/header_only.mjc"
head -c 70 "$out/smooth_20x16_n4_r2.mjc" > "$out/cut_short.mjc"
# Files of earlier versions keep their names; a single-pass fixture's gains
# the "_r0" that marks a whole file.
for version in 1 2 3; do
    for f in "$out/../../codec/version$version"/*.mjc; do
        name=$(basename "$f" .mjc)
        [[ $name =~ _r[0-9]+$ ]] || name=${name}_r0
        cp "$f" "$out/v${version}_$name.mjc"
    done
done
