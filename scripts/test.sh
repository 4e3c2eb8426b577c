#!/usr/bin/env bash
# The test command (continuous integration runs it on a clean clone):
#  1. g++ with AddressSanitizer and UndefinedBehaviorSanitizer: the unit,
#     end-to-end, reference and sweep tests, and the fuzz corpora replayed;
#  2. clang (g++ where clang is missing), Release: the same tests again;
#  3. the Python module, built without sanitizers into a virtual environment
#     of Debian's python3 as a user installs it, its pytest suite comparing
#     its figures with the Release build's programs;
#  4. clang with libFuzzer, when they are there: a bounded fuzzing pass of
#     every fuzz target from its corpus.
# The library and the programs are built with warnings as errors.
# MOJETTE_JOBS sets the parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh all
jobs=${MOJETTE_JOBS:-$(nproc 2>/dev/null || echo 2)}
common=(-DMOJETTE_BENCH=OFF -DMOJETTE_WERROR=ON)
debug=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1")
have_clang=false have_fuzzer=false
if command -v clang++ >/dev/null 2>&1; then
    have_clang=true
    # libFuzzer comes with clang's runtime libraries, which may be missing.
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer,address -x c++ - -o /dev/null >/dev/null 2>&1 && have_fuzzer=true
fi

echo "== g++, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-test -DCMAKE_CXX_COMPILER=g++ "${debug[@]}" -DMOJETTE_SANITIZE=ON "${common[@]}" >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

release_cxx=g++
$have_clang && release_cxx=clang++
echo "== $release_cxx, Release"
cmake -S . -B build-test-release -DCMAKE_CXX_COMPILER=$release_cxx -DCMAKE_BUILD_TYPE=Release "${common[@]}" >/dev/null
cmake --build build-test-release -j "$jobs"
ctest --test-dir build-test-release --output-on-failure -j "$jobs"

echo "== Python module: Debian's python3, a virtual environment, pytest"
MOJETTE_JOBS=$jobs tests/python/run.sh build-test-python build-test-release/bin

if $have_fuzzer; then
    echo "== clang, libFuzzer: bounded fuzzing passes"
    cmake -S . -B build-test-fuzz -DCMAKE_CXX_COMPILER=clang++ "${debug[@]}" -DMOJETTE_FUZZ=ON -DMOJETTE_TESTS=OFF \
        "${common[@]}" >/dev/null
    cmake --build build-test-fuzz --target fuzz_all -j "$jobs"
    ctest --test-dir build-test-fuzz --output-on-failure -j "$jobs"
else
    echo "== no clang with libFuzzer: the bounded fuzzing passes are skipped"
fi
