#include "lib/geometry/kplane.hpp"

#include <algorithm>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/ktheta_checks.hpp"
#include "lib/geometry/ktheta_projection.hpp"

namespace {

// Visits, for positions i from 1 to N, translates t and rows r in that order,
// each pixel of the finite-Radon line with its k-plane cell and its bin.
// Returns the largest plane index, starting from 1. The set is checked.
template <typename Visit>
int WalkLines(const ProjVector* set, int N, Visit visit) {
    const long size = N;
    const long plane = (size + 1) * size;
    long largest = 1;
    for (long i = 1; i <= size; ++i) {
        const ProjVector& d = set[i];
        for (long t = 0; t < size; ++t)
            for (long r = 0; r < size; ++r) {
                const long pixel = r * size + PositiveMod(t + d.m * r, size);
                const long k = Kcalc(pixel, d, N);
                const long p = k / size;
                if (p > largest) largest = p;
                visit(p * plane + i * size + t, pixel, k);
            }
    }
    return static_cast<int>(largest);
}

}  // namespace

int Kform(const ProjVector* set, int* kplanes, const int* image, int N) {
    const long size = N;
    CheckKthetaSet("Kform", set, N, size * size);
    std::fill(kplanes, kplanes + size * size * (size + 1), 0);
    for (long t = 0; t < size; ++t)
        for (long c = 0; c < size; ++c) Accumulate(kplanes[t], image[t * size + c]);
    return WalkLines(set, N,
                     [&](long cell, long pixel, long) { Accumulate(kplanes[cell], image[pixel]); });
}

int KInfo(const ProjVector* set, int* kindex, int N) {
    const long size = N;
    CheckKthetaSet("KInfo", set, N, size * size);
    for (long t = 0; t < size; ++t) kindex[t] = static_cast<int>(size - 1 - t);
    return WalkLines(set, N,
                     [&](long cell, long, long k) { kindex[cell] = static_cast<int>(k); });
}
