#pragma once
// The inverse projection's peel as it was before its stack entries carried
// their slot (it divides each bin's buffer index by maxBins for every pixel
// taken): the library's peel is checked against it on consistent and on
// damaged projections, where the order in which bins are served decides
// which value a pixel takes, and the benchmark times it beside the library's.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/mojette/projection.hpp"

namespace dividing {

// A bin's state in one word: the count of its pixels not yet known in the
// high half, the exclusive or of their rows in the low half. Their columns
// need no word of their own: with q = 1 the bin of the last unknown pixel
// (x, y) of projection g is zero_g + y p_g + x, so x follows from the bin and
// the row. Narrow words serve images of fewer than 2^16 rows (a bin holds at
// most one pixel of each row), wide ones the rest.
template <typename Word>
struct PackedState {
    static constexpr int kHalf = 4 * sizeof(Word);
    static constexpr Word kOne = Word{1} << kHalf;
    static constexpr Word kRows = kOne - 1;
    static int unknown(Word s) { return static_cast<int>(s >> kHalf); }
    static int rowXor(Word s) { return static_cast<int>(s & kRows); }
};

inline int Subtract(int bin, int value) {
    // Wraps instead of overflowing on inconsistent data; exact otherwise.
    return static_cast<int>(static_cast<unsigned>(bin) - static_cast<unsigned>(value));
}

// Takes every reachable pixel, as described above, with Word states and
// Index bin numbers (32 bits wherever they fit).
template <typename Word, typename Index>
void Peel(int* image, int* projections, int N, long maxBins, const ProjParam* proj, int P, int Q) {
    using S = PackedState<Word>;
    const long total = static_cast<long>(N) * maxBins;
    std::vector<Word> state(total, Word{0});
    // Bins seen with exactly one unknown pixel. A bin's count only falls, so
    // it reaches 1 at most once and the stack never holds more than every bin.
    // It is left uninitialised: the pages it never reaches (most of them, the
    // front of known pixels being far smaller than the image) cost no memory.
    const std::unique_ptr<Index[]> ready = std::make_unique_for_overwrite<Index[]>(total);
    long top = 0;

    std::vector<long> zero(N);  // index of raw offset 0 of projection g in the buffer
    std::vector<long> p(N);
    for (int g = 0; g < N; ++g) {
        zero[g] = static_cast<long>(g) * maxBins + std::labs(static_cast<long>(proj[g].minOffset));
        p[g] = proj[g].p;
    }

    for (int g = 0; g < N; ++g) {
        for (int y = 0; y < Q; ++y) {
            Word* row = state.data() + zero[g] + y * p[g];
            for (int x = 0; x < P; ++x) row[x] = (row[x] + S::kOne) ^ static_cast<Word>(y);
        }
    }
    for (long b = 0; b < total; ++b)
        if (S::unknown(state[b]) == 1) ready[top++] = static_cast<Index>(b);

    while (top > 0) {
        const long b = static_cast<long>(ready[--top]);
        if (S::unknown(state[b]) != 1) continue;  // its last pixel came from another projection
        const int y = S::rowXor(state[b]);
        const long slot = b / maxBins;
        const int x = static_cast<int>(b - zero[slot] - y * p[slot]);
        const int v = projections[b];
        image[static_cast<long>(y) * P + x] = v;
        for (int g = 0; g < N; ++g) {
            const long bg = zero[g] + y * p[g] + x;
            projections[bg] = Subtract(projections[bg], v);
            Word& s = state[bg];
            s = (s - S::kOne) ^ static_cast<Word>(y);
            if (S::unknown(s) == 1) ready[top++] = static_cast<Index>(bg);
        }
    }
}

// The pixels that InvMojetteProjectConstQ takes, with its records' origins
// left as they are, no Katz line and no check of the slots.
inline void Rebuild(int* image, int* projections, int N, long maxBins, const ProjParam* proj, int P, int Q) {
    if (N <= 0 || P <= 0 || Q <= 0) return;
    const long total = static_cast<long>(N) * maxBins;
    const bool narrowState = Q < (1 << 16);
    const bool narrowIndex = total <= 0xffffffffL;
    if (narrowState && narrowIndex) {
        Peel<std::uint32_t, std::uint32_t>(image, projections, N, maxBins, proj, P, Q);
    } else if (narrowState) {
        Peel<std::uint32_t, std::uint64_t>(image, projections, N, maxBins, proj, P, Q);
    } else if (narrowIndex) {
        Peel<std::uint64_t, std::uint32_t>(image, projections, N, maxBins, proj, P, Q);
    } else {
        Peel<std::uint64_t, std::uint64_t>(image, projections, N, maxBins, proj, P, Q);
    }
}

}  // namespace dividing
