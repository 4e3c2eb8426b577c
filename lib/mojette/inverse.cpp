#include "lib/mojette/inverse.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lib/fatal.hpp"

// Each pixel is taken once, from a bin whose other pixels are all known, so
// the order is free. Instead of sweeping all bins until nothing changes, every
// bin keeps the number of its pixels still unknown and the exclusive or of
// their rows and of their columns: when the count reaches 1, the two are the
// row and column of its last unknown pixel. Bins are served from a stack of
// those whose count has reached 1, so each pixel costs O(N) and the whole
// reconstruction O(N*P*Q). Projections of an image give the same pixels and
// leave the same bins in any order, so the result is that of the sweep.

namespace {

// Refuses records whose pixels would not all land inside their own slot, so
// that no input can make the walk leave the projection buffer.
void CheckSlots(const ProjParam* proj, int N, long maxBins, int P, int Q) {
    for (int i = 0; i < N; ++i) {
        const long p = proj[i].p;
        const long zero = std::labs(static_cast<long>(proj[i].minOffset));
        const long lowest = zero + (p < 0 ? (Q - 1L) * p : 0);
        const long highest = zero + (p > 0 ? (Q - 1L) * p : 0) + (P - 1L);
        if (lowest < 0 || highest >= maxBins)
            Fatal("ERROR: projection %d (p=%d) does not fit a %d by %d image in slots of %ld bins\n",
                  i, proj[i].p, P, Q, maxBins);
    }
}

struct BinState {
    int unknown;    // pixels of the bin not yet reconstructed
    int rowXor;     // exclusive or of their rows
    int columnXor;  // exclusive or of their columns
};

inline int Subtract(int bin, int value) {
    // Wraps instead of overflowing on inconsistent data; exact otherwise.
    return static_cast<int>(static_cast<unsigned>(bin) - static_cast<unsigned>(value));
}

}  // namespace

int InvMojetteProjectConstQ(int* image, int* projections, int N, long maxBins, ProjParam* proj,
                            int P, int Q, const Reporter& reporter) {
    long katz = 0;
    for (int i = 0; i < N; ++i) {
        proj[i].origin =
            projections + static_cast<long>(i) * maxBins + std::labs(static_cast<long>(proj[i].minOffset));
        katz += std::labs(static_cast<long>(proj[i].p));
    }
    reporter.katz(katz, P, Q);

    if (N <= 0 || P <= 0 || Q <= 0) return N + Q;
    CheckSlots(proj, N, maxBins, P, Q);

    const long total = static_cast<long>(N) * maxBins;
    std::vector<BinState> state(total, BinState{0, 0, 0});
    // Bins seen with exactly one unknown pixel. A bin's count only falls, so
    // it reaches 1 at most once and the stack never holds more than every bin.
    std::vector<long> ready(total);
    long top = 0;

    std::vector<long> zero(N);  // index of raw offset 0 of projection g in the buffer
    std::vector<long> p(N);
    for (int g = 0; g < N; ++g) {
        zero[g] = static_cast<long>(g) * maxBins + std::labs(static_cast<long>(proj[g].minOffset));
        p[g] = proj[g].p;
    }

    for (int g = 0; g < N; ++g) {
        for (int y = 0; y < Q; ++y) {
            const long rowStart = zero[g] + y * p[g];
            for (int x = 0; x < P; ++x) {
                BinState& s = state[rowStart + x];
                ++s.unknown;
                s.rowXor ^= y;
                s.columnXor ^= x;
            }
        }
    }
    for (long b = 0; b < total; ++b)
        if (state[b].unknown == 1) ready[top++] = b;

    while (top > 0) {
        const long b = ready[--top];
        if (state[b].unknown != 1) continue;  // its last pixel came from another projection
        const int y = state[b].rowXor;
        const int x = state[b].columnXor;
        const int v = projections[b];
        image[static_cast<long>(y) * P + x] = v;
        for (int g = 0; g < N; ++g) {
            const long bg = zero[g] + y * p[g] + x;
            projections[bg] = Subtract(projections[bg], v);
            BinState& s = state[bg];
            s.rowXor ^= y;
            s.columnXor ^= x;
            if (--s.unknown == 1) ready[top++] = bg;
        }
    }
    return N + Q;
}
