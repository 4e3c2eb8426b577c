#include "lib/predict/residual_map.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

// 0, 1, -1, 2, -2, ... -> 0, 1, 2, 3, 4, ...
long Interleave(long d) { return d > 0 ? 2 * d - 1 : -2 * d; }

long Deinterleave(long s) { return s % 2 != 0 ? (s + 1) / 2 : -s / 2; }

// Errors up to theta in size can have either sign and are interleaved; beyond
// theta only one sign is possible (for a true value in range), so those
// errors take the symbols after 2 theta in order of size.
long Theta(long xhat, long M) { return std::min(std::labs(xhat), std::labs(M) - std::labs(xhat)); }

template <bool kBounded>
int MapError(long e, long xhat, long M) {
    const long theta = kBounded ? Theta(xhat, M) : std::labs(xhat);
    if (std::labs(e) <= theta) return static_cast<int>(Interleave(e));
    if constexpr (kBounded) {
        return static_cast<int>(theta + std::labs(e));
    } else {
        return static_cast<int>(2 * std::labs(xhat) + std::labs(e - xhat));
    }
}

}  // namespace

namespace remap_bounded {
int remapError(int e, int xhat, int M) { return MapError<true>(e, xhat, M); }
}  // namespace remap_bounded

namespace remap_unbounded {
int remapError(int e, int xhat) { return MapError<false>(e, xhat, 0); }

// Beyond 2 xhat only errors above xhat remain (a true value is at least 0),
// coded as 2 xhat + (e - xhat).
int unmapError(int m, int xhat) {
    const long theta = std::labs(static_cast<long>(xhat));
    if (m <= 2 * theta) return static_cast<int>(Deinterleave(m));
    return static_cast<int>(static_cast<long>(m) - theta);
}
}  // namespace remap_unbounded

int UnmapError(int m, int xhat, int M) {
    const long theta = Theta(xhat, M);
    if (m <= 2 * theta) return static_cast<int>(Deinterleave(m));
    // A prediction in the lower half leaves room only for large positive errors.
    if (xhat == theta) return static_cast<int>(static_cast<long>(m) - theta);
    return static_cast<int>(theta - m);
}

int UnmapErrorOutside(int m, int xhat, int M, bool below) {
    const long theta = Theta(xhat, M);
    return static_cast<int>(below ? theta - m : static_cast<long>(m) - theta);
}

void redoCALICGreyLevels(int* values, long count) {
    for (long i = 0; i < count; ++i) values[i] = static_cast<int>(Interleave(values[i] - 127L));
}

void UndoCALICGreyLevels(int* values, long count) {
    for (long i = 0; i < count; ++i) values[i] = static_cast<int>(Deinterleave(values[i]) + 127);
}

void PhaseGreyLevels(int* values, long count) {
    for (long i = 0; i < count; ++i) {
        const long v = values[i];
        values[i] = static_cast<int>(v <= 127 ? 2 * v : 511 - 2 * v);
    }
}

void RealGreyLevels(int* values, long count) {
    for (long i = 0; i < count; ++i) {
        const long s = values[i];
        values[i] = static_cast<int>(s % 2 == 0 ? s / 2 : 255 - (s - 1) / 2);
    }
}
