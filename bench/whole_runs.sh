#!/usr/bin/env bash
# Whole-process timings as ratios, each pair of runs taken in turn (A B A B
# ...) so that a drift of the machine's speed cancels, the median ratio
# printed; wall seconds, and peak memory from /usr/bin/time.
#
#   bench/whole_runs.sh BIN_DIR [RUNS] [codec]   (BIN_DIR: build/bin of a Release build)
#
# With "codec" only the lines of the coded file and ctxcodec against CharLS,
# and the peaks, are measured.
#
# Lines:
#   - every INTER program at 2048x2048, N = 8, against its own INTRA run, on
#     8 threads and on 1 (MOJETTE_THREADS);
#   - the main job (ctxcodec, data/camera.pgm, N = 8, 2 rounds) against
#     CharLS encoding the same image (BIN_DIR/jpegls_encode);
#   - lococode on data/camera.pgm at N = 64, INTER against INTRA, 8 threads;
#   - ctxcodec against CharLS encoding at 512x512 and 2048x2048, 8 threads;
#     mojette-encode against CharLS encoding (BIN_DIR/jpegls_encode) and
#     mojette-decode against CharLS decoding (BIN_DIR/jpegls_decode), with
#     the encoder's own choice (its default) and with ctxcodec at N = 8 and
#     2 rounds, 8 threads;
#   - peak memory of ctxcodec (N = 8, 2 rounds), mojette-encode and
#     mojette-decode (the choice's file and N = 8, 2 rounds) and of CharLS at
#     2048x2048 and 512x512, in MiB and bytes a pixel;
#   - time of 2048x2048 against 512x512 runs (16 times the pixels), INTER, 8 threads.
# The 2048x2048 image is data/camera.pgm tiled 4 by 4, made in a temporary folder.
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-5}
only=${3:-all}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/output"
cp "$root/data/camera.pgm" "$work/camera.pgm"
cd "$work"

# camera.pgm (512x512, 8-bit binary) tiled 4 by 4: its rows split apart, each
# written four times across, the whole four times down.
header_bytes=$(( $(wc -c < camera.pgm) - 512 * 512 ))
tail -c +$((header_bytes + 1)) camera.pgm > pixels.raw
split -b 512 -a 3 -d pixels.raw row.
{
    printf 'P5\n2048 2048\n255\n'
    for ty in 1 2 3 4; do
        for r in row.*; do cat "$r" "$r" "$r" "$r"; done
    done
} > img2048.pgm
rm -f row.* pixels.raw

# One timed run: prints "seconds KiB", the wall time to the microsecond
# (/usr/bin/time's own is in hundredths), the peak from /usr/bin/time.
timed() {
    local env_threads=$1
    shift
    local start end
    start=$(date +%s%N)
    MOJETTE_THREADS=$env_threads /usr/bin/time -f '%M' -o time.out "$@" > /dev/null 2> /dev/null || true
    end=$(date +%s%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }') $(tail -n 1 time.out)"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# pair NAME THREADS_A "COMMAND A" THREADS_B "COMMAND B": median seconds of each and median A/B.
pair() {
    local name=$1 ta=$2 a=$3 tb=$4 b=$5
    local sa=() sb=() ratios=()
    timed "$ta" $a > /dev/null  # warm-up
    timed "$tb" $b > /dev/null
    for _ in $(seq "$runs"); do
        local x y
        x=$(timed "$ta" $a | cut -d' ' -f1)
        y=$(timed "$tb" $b | cut -d' ' -f1)
        sa+=("$x")
        sb+=("$y")
        ratios+=("$(awk -v x="$x" -v y="$y" 'BEGIN { printf "%.3f", (y > 0 ? x / y : 0) }')")
    done
    printf '%-34s %9.3f %9.3f %8.2f\n' "$name" "$(printf '%s\n' "${sa[@]}" | median)" \
        "$(printf '%s\n' "${sb[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
}

echo "cores: $(nproc); runs per figure: $runs (medians)"
printf '%-34s %9s %9s %8s\n' "A against B" "A s" "B s" "A/B"
if [ "$only" != codec ]; then
    for program in gapcode caliccode dpcm3code lococode lococode2 stcode stdcode ctxcode; do
        [ -x "$bin/$program" ] || continue
        for threads in 8 1; do
            pair "$program 2048 INTER/INTRA ${threads}t" "$threads" "$bin/$program 2048 2048 img2048.pgm 8 1" \
                "$threads" "$bin/$program 2048 2048 img2048.pgm 8 0"
        done
    done
fi
if [ -x "$bin/jpegls_encode" ]; then
    for threads in 8 1; do
        pair "ctxcodec camera N8 2r/CharLS ${threads}t" "$threads" "$bin/ctxcodec 512 512 camera.pgm 8 2" \
            1 "$bin/jpegls_encode camera.pgm out.jls"
    done
    pair "ctxcodec 2048 N8 2r/CharLS 8t" 8 "$bin/ctxcodec 2048 2048 img2048.pgm 8 2" \
        1 "$bin/jpegls_encode img2048.pgm out.jls"
    if [ -x "$bin/mojette-encode" ] && [ -x "$bin/jpegls_decode" ]; then
        for image in camera img2048; do
            "$bin/mojette-encode" $image.pgm $image.mjc
            "$bin/mojette-encode" $image.pgm $image-n8.mjc --coder ctxcodec
            "$bin/jpegls_encode" $image.pgm $image.jls > /dev/null
            pair "mojette-encode $image/CharLS 8t" 8 "$bin/mojette-encode $image.pgm out.mjc" \
                1 "$bin/jpegls_encode $image.pgm out.jls"
            pair "mojette-decode $image/CharLS 8t" 8 "$bin/mojette-decode $image.mjc out.pgm" \
                1 "$bin/jpegls_decode $image.jls out.pgm"
            pair "mojette-encode $image N8 2r/CharLS" 8 "$bin/mojette-encode $image.pgm out.mjc --coder ctxcodec" \
                1 "$bin/jpegls_encode $image.pgm out.jls"
            pair "mojette-decode $image N8 2r/CharLS" 8 "$bin/mojette-decode $image-n8.mjc out.pgm" \
                1 "$bin/jpegls_decode $image.jls out.pgm"
        done
    fi
fi
if [ "$only" != codec ]; then
    pair "lococode camera N64 INTER/INTRA 8t" 8 "$bin/lococode 512 512 camera.pgm 64 1" \
        8 "$bin/lococode 512 512 camera.pgm 64 0"
    pair "gapcode INTER 2048/512 8t" 8 "$bin/gapcode 2048 2048 img2048.pgm 8 1" 8 "$bin/gapcode 512 512 camera.pgm 8 1"
    pair "ctxcodec 2r 2048/512 8t" 8 "$bin/ctxcodec 2048 2048 img2048.pgm 8 2" 8 "$bin/ctxcodec 512 512 camera.pgm 8 2"
fi

# peak LABEL SIZE COMMAND...: the median of three peaks, in MiB and bytes a pixel of the SIZE by SIZE image.
peak() {
    local label=$1 size=$2 peaks=()
    shift 2
    for _ in $(seq 3); do peaks+=("$(timed 8 "$@" | cut -d' ' -f2)"); done
    printf '%s %s peak memory: %s\n' "$label" "$size" "$(printf '%s\n' "${peaks[@]}" | median |
        awk -v size="$size" '{ printf "%.1f MiB, %.1f bytes a pixel", $1 / 1024, $1 * 1024 / (size * size) }')"
}
peak "ctxcodec N8 2r" 2048 "$bin/ctxcodec" 2048 2048 img2048.pgm 8 2
peak "ctxcodec N8 2r" 512 "$bin/ctxcodec" 512 512 camera.pgm 8 2
if [ -x "$bin/mojette-encode" ]; then
    for image in img2048:2048 camera:512; do
        name=${image%:*} size=${image#*:}
        "$bin/mojette-encode" $name.pgm $name.mjc
        "$bin/mojette-encode" $name.pgm $name-n8.mjc --coder ctxcodec
        peak "mojette-encode (auto)" "$size" "$bin/mojette-encode" $name.pgm out.mjc
        peak "mojette-decode (auto's file)" "$size" "$bin/mojette-decode" $name.mjc out.pgm
        peak "mojette-encode N8 2r" "$size" "$bin/mojette-encode" $name.pgm out.mjc --coder ctxcodec
        peak "mojette-decode N8 2r" "$size" "$bin/mojette-decode" $name-n8.mjc out.pgm
        if [ -x "$bin/jpegls_decode" ]; then
            "$bin/jpegls_encode" $name.pgm $name.jls > /dev/null
            peak "CharLS encode" "$size" "$bin/jpegls_encode" $name.pgm out.jls
            peak "CharLS decode" "$size" "$bin/jpegls_decode" $name.jls out.pgm
        fi
    done
fi
