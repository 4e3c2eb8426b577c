#include "lib/mojette/inverse.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/fatal.hpp"

// Each pixel is taken once, from a bin whose other pixels are all known, so
// the order is free. Instead of sweeping all bins until nothing changes, every
// bin keeps the number of its pixels still unknown and the exclusive or of
// their rows: when the count reaches 1, the latter is the row of its last
// unknown pixel, and the bin gives its column. Bins are served from a stack of
// those whose count has reached 1, so each pixel costs O(N) and the whole
// reconstruction O(N*P*Q), in a bin state word and a stack entry per bin (2 to
// 8 bytes a bin, and 4 more for the stack, most of which is never touched). Projections of an image give the
// same pixels and leave the same bins in any order, so the result is that of
// the sweep.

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

// A bin's state in one word: the count of its pixels not yet known in the
// high bits, the exclusive or of their rows in the `rowBits` low bits. Their
// columns need no word of their own: with q = 1 the bin of the last unknown
// pixel (x, y) of projection g is zero_g + y p_g + x, so x follows from the
// bin and the row. The word is the narrowest that holds the rows and the
// largest count of a bin (StateBits): 16 bits for 2048 rows and bins of at
// most 31 pixels, as the drivers' directions give them.
template <typename Word>
struct PackedState {
    int rowBits;
    Word one;   // a count of 1
    Word rows;  // the mask of the row bits
    explicit PackedState(int bits) : rowBits(bits), one(static_cast<Word>(Word{1} << bits)), rows(one - 1) {}
    int unknown(Word s) const { return static_cast<int>(s >> rowBits); }
    int rowXor(Word s) const { return static_cast<int>(s & rows); }
    Word added(Word s, int y) const { return static_cast<Word>((s + one) ^ static_cast<Word>(y)); }
    Word taken(Word s, int y) const { return static_cast<Word>((s - one) ^ static_cast<Word>(y)); }
};

// The bits of a row number below Q.
int RowBits(int Q) { return std::bit_width(static_cast<unsigned>(Q - 1)); }

// The bits of a bin's state: its rows, and its count of pixels, at most Q
// for p = 0 and at most ceil(P / |p|) otherwise (one pixel every |p|
// columns).
int StateBits(const ProjParam* proj, int N, int P, int Q) {
    long largest = 1;
    for (int g = 0; g < N; ++g) {
        const long p = std::labs(static_cast<long>(proj[g].p));
        largest = std::max(largest, p == 0 ? Q : std::min<long>(Q, (P + p - 1) / p));
    }
    return RowBits(Q) + std::bit_width(static_cast<unsigned long>(largest));
}

inline int Subtract(int bin, int value) {
    // Wraps instead of overflowing on inconsistent data; exact otherwise.
    return static_cast<int>(static_cast<unsigned>(bin) - static_cast<unsigned>(value));
}

// The stack's entry for bin `offset` of slot g: the slot in the high bits,
// above `shift` bits of offset (2^shift >= maxBins), so that taking a bin
// from the stack costs a shift and a mask where dividing its buffer index by
// maxBins took 16 to 18 ns a pixel. The stack order, and so the result on
// any input, is the one of buffer indices.
template <typename Index>
struct StackEntries {
    int shift;
    Index mask;
    Index of(int g, long offset) const { return (static_cast<Index>(g) << shift) | static_cast<Index>(offset); }
    int slot(Index e) const { return static_cast<int>(e >> shift); }
    long offset(Index e) const { return static_cast<long>(e & mask); }
};

// The bits of offset that the entries of slots of maxBins bins keep.
int OffsetBits(long maxBins) { return maxBins > 1 ? std::bit_width(static_cast<unsigned long>(maxBins - 1)) : 0; }

// What the peel does with a pixel it takes from bin b: the inverse reads
// the pixel from the bin and subtracts it from the pixel's bin in every
// projection; the order's reader only writes the pixel down.
struct Rebuild {
    int* image;
    int* projections;
    int take(long b, long pixel) const {
        const int v = projections[b];
        image[pixel] = v;
        return v;
    }
    void subtract(long b, int v) const { projections[b] = Subtract(projections[b], v); }
};
struct WriteOrder {
    int* order;
    std::atomic<long>* published;
    long count = 0;
    int take(long, long pixel) {
        order[count++] = static_cast<int>(pixel);
        // Now and then, so that a reader on another thread may go on.
        if (published && (count & 4095) == 0) published->store(count, std::memory_order_release);
        return 0;
    }
    void subtract(long, int) const {}
};

// Takes every reachable pixel, as described above, with Word states and
// Index stack entries (32 bits wherever they fit), each through `use`.
template <typename Word, typename Index, typename Use>
void Peel(Use& use, int N, long maxBins, const ProjParam* proj, int P, int Q) {
    const PackedState<Word> S(RowBits(Q));
    const long total = static_cast<long>(N) * maxBins;
    std::vector<Word> state(total, Word{0});
    // Bins seen with exactly one unknown pixel. A bin's count only falls, so
    // it reaches 1 at most once and the stack never holds more than every bin.
    // It is left uninitialised: the pages it never reaches (most of them, the
    // front of known pixels being far smaller than the image) cost no memory.
    const std::unique_ptr<Index[]> ready = std::make_unique_for_overwrite<Index[]>(total);
    long top = 0;
    const int shift = OffsetBits(maxBins);
    const StackEntries<Index> entries{shift, static_cast<Index>((Index{1} << shift) - 1)};

    // Per projection g: the index of raw offset 0 in the buffer, its offset
    // in the slot (the same in a stack entry's offset bits), and p.
    std::vector<long> zero(N), zeroOffset(N), p(N);
    for (int g = 0; g < N; ++g) {
        zeroOffset[g] = std::labs(static_cast<long>(proj[g].minOffset));
        zero[g] = static_cast<long>(g) * maxBins + zeroOffset[g];
        p[g] = proj[g].p;
    }

    for (int g = 0; g < N; ++g) {
        for (int y = 0; y < Q; ++y) {
            Word* row = state.data() + zero[g] + y * p[g];
            for (int x = 0; x < P; ++x) row[x] = S.added(row[x], y);
        }
    }
    for (int g = 0; g < N; ++g) {
        const Word* slot = state.data() + static_cast<long>(g) * maxBins;
        for (long o = 0; o < maxBins; ++o)
            if (S.unknown(slot[o]) == 1) ready[top++] = entries.of(g, o);
    }

    while (top > 0) {
        const Index e = ready[--top];
        const int slot = entries.slot(e);
        const long offset = entries.offset(e);
        const long b = static_cast<long>(slot) * maxBins + offset;
        if (S.unknown(state[b]) != 1) continue;  // its last pixel came from another projection
        const int y = S.rowXor(state[b]);
        const int x = static_cast<int>(offset - zeroOffset[slot] - y * p[slot]);
        const int v = use.take(b, static_cast<long>(y) * P + x);
        for (int g = 0; g < N; ++g) {
            const long along = y * p[g] + x;  // from raw offset 0
            const long bg = zero[g] + along;
            use.subtract(bg, v);
            Word& s = state[bg];
            s = S.taken(s, y);
            if (S.unknown(s) == 1) ready[top++] = entries.of(g, zeroOffset[g] + along);
        }
    }
}

// Peel with the narrowest state word that holds `stateBits`.
template <typename Index, typename Use>
void PeelWithStates(int stateBits, Use& use, int N, long maxBins, const ProjParam* proj, int P, int Q) {
    if (stateBits <= 16) {
        Peel<std::uint16_t, Index>(use, N, maxBins, proj, P, Q);
    } else if (stateBits <= 32) {
        Peel<std::uint32_t, Index>(use, N, maxBins, proj, P, Q);
    } else {
        Peel<std::uint64_t, Index>(use, N, maxBins, proj, P, Q);
    }
}

// Peel with the narrowest stack entries and states.
template <typename Use>
void PeelAll(Use& use, int N, long maxBins, const ProjParam* proj, int P, int Q) {
    // Stack entries of 32 bits hold every slot number above the offset bits.
    const bool narrowIndex = (static_cast<unsigned long>(N) << OffsetBits(maxBins)) <= 0x100000000UL;
    if (narrowIndex) {
        PeelWithStates<std::uint32_t>(StateBits(proj, N, P, Q), use, N, maxBins, proj, P, Q);
    } else {
        PeelWithStates<std::uint64_t>(StateBits(proj, N, P, Q), use, N, maxBins, proj, P, Q);
    }
}

}  // namespace

int InvMojetteProjectConstQ(int* image, int* projections, int N, long maxBins, ProjParam* proj, int P, int Q,
                            const LineSink& lines) {
    long katz = 0;
    for (int i = 0; i < N; ++i) {
        proj[i].origin =
            projections + static_cast<long>(i) * maxBins + std::labs(static_cast<long>(proj[i].minOffset));
        katz += std::labs(static_cast<long>(proj[i].p));
    }
    lines.katz(katz, P, Q);

    if (N <= 0 || P <= 0 || Q <= 0) return N + Q;
    CheckSlots(proj, N, maxBins, P, Q);
    Rebuild rebuild{image, projections};
    PeelAll(rebuild, N, maxBins, proj, P, Q);
    return N + Q;
}

long PeelOrder(int* order, int N, const ProjParam* proj, int P, int Q, std::atomic<long>* published) {
    if (N <= 0 || P <= 0 || Q <= 0) return 0;
    const long maxBins = MaxBins(proj, N);
    CheckSlots(proj, N, maxBins, P, Q);
    WriteOrder write{order, published};
    PeelAll(write, N, maxBins, proj, P, Q);
    if (published) published->store(write.count, std::memory_order_release);
    return write.count;
}
