#pragma once
// The inner walk shared by the k-theta transforms and the zoom: one direction
// over a block of an image window, in memory order, the bin moving by
// constant steps.
#include "lib/geometry/proj_vector.hpp"

// Integer bins wrap as 32-bit two's complement instead of overflowing.
inline void Accumulate(int& bin, int value) {
    bin = static_cast<int>(static_cast<unsigned>(bin) + static_cast<unsigned>(value));
}
inline void Accumulate(float& bin, float value) { bin += value; }
inline void Accumulate(double& bin, double value) { bin += value; }

// Adds rows r0 <= r < r1, columns c0 <= c < c1 of the N x N window whose
// top-left pixel is `window` (rows W elements apart) into the k-theta row
// `bins` of direction d. For x >= 0 the first pixel falls in bin (N - 1) x,
// each column adds y and each row takes x away; for x < 0 it falls in bin
// n - 1, each column takes y away and each row adds x.
template <typename T>
void ProjectBlock(T* bins, const ProjVector& d, int N, const T* window, long W, int r0, int r1,
                  int c0, int c1) {
    long first, rowStep, columnStep;
    if (d.x >= 0) {
        first = static_cast<long>(N - 1) * d.x;
        rowStep = -d.x;
        columnStep = d.y;
    } else {
        first = d.n - 1;
        rowStep = d.x;
        columnStep = -d.y;
    }
    for (long r = r0; r < r1; ++r) {
        const T* pixels = window + r * W;
        long k = first + r * rowStep + c0 * columnStep;
        for (long c = c0; c < c1; ++c, k += columnStep) Accumulate(bins[k], pixels[c]);
    }
}
