/*
 * Sums an image into one row of bins per direction, visiting the pixels along lines that wrap
 * modulo N, once the set is checked and the array cleared.
 */
#include "lib/geometry/ktheta.hpp"

#include <algorithm>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/ktheta_checks.hpp"
#include "lib/geometry/ktheta_projection.hpp"

int KTheta(ProjVector* set, int* array, const int* image, int N) {
    const long size = N;
    // With n at most N*N, the last row ends at (N + 1) * nm, within the array.
    CheckKthetaSet("KTheta", set, N, size * size);
    const int nm = nMax(set, N);
    std::fill(array, array + size * size * (size + 1), 0);
    for (long t = 0; t < size; ++t)
        for (long c = 0; c < size; ++c) Accumulate(array[t], image[t * size + c]);
    for (long i = 1; i <= size; ++i) {
        const ProjVector& d = set[i];
        int* row = array + i * nm;
        for (long t = 0; t < size; ++t)
            for (long r = 0; r < size; ++r) {
                // For N = 5, m = 2, t = 4, row 3 gives column (4 + 6) mod 5 = 0. Within a row,
                // each t gives a different column, so each pixel is added once per direction.
                const long pixel = r * size + PositiveMod(t + d.m * r, size);
                Accumulate(row[Kcalc(pixel, d, N)], image[pixel]);
            }
    }
    return nm;
}
