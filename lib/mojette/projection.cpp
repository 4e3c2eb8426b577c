#include "lib/mojette/projection.hpp"

#include <climits>

#include "lib/fatal.hpp"
#include "parallel/threads.hpp"

namespace {

struct Offsets {
    long maxOffset;
    long minOffset;
};

// The extremes of row*p + column*q lie at the corners of the image; 64-bit
// arithmetic keeps them exact for any int direction and size.
Offsets CornerOffsets(long p, long q, int P, int Q) {
    const long rows[2] = {0, static_cast<long>(Q) - 1};
    const long columns[2] = {0, static_cast<long>(P) - 1};
    Offsets result{0, 0};
    for (long row : rows) {
        for (long column : columns) {
            const long o = row * p + column * q;
            if (o > result.maxOffset) result.maxOffset = o;
            if (o < result.minOffset) result.minOffset = o;
        }
    }
    return result;
}

enum class Combination { add, exclusive_or, modulo256 };
enum class Stride { given, found };

template <Combination C>
inline int Combine(int bin, int pixel) {
    if constexpr (C == Combination::add) {
        // Wraps instead of overflowing: exact whenever the true sum fits in an int.
        return static_cast<int>(static_cast<unsigned>(bin) + static_cast<unsigned>(pixel));
    } else if constexpr (C == Combination::exclusive_or) {
        return bin ^ pixel;
    } else {
        return static_cast<int>((static_cast<long>(bin) + pixel + 256) % 256);
    }
}

// Projection i into its own slot.
template <Combination C, int Tail>
void ProjectOne(int* projections, long maxBins, ProjParam& proj, int i, const int* image, int P, int Q) {
    int* const slot = projections + static_cast<long>(i) * maxBins;
    const long bins = proj.bins;
    for (long b = 0; b < bins; ++b) slot[b] = 0;
    for (long b = bins; b < maxBins; ++b) slot[b] = Tail;

    proj.origin = slot - static_cast<long>(proj.minOffset);
    int* const origin = proj.origin;
    const long p = proj.p;
    const long q = proj.q;
    // The bin index runs along the image in memory order; between rows it
    // steps by p - P*q. Kept as an integer so that the step past the end
    // of a row never forms a pointer outside the slot.
    const long rowStep = p - static_cast<long>(P) * q;
    long offset = 0;
    const int* pixel = image;
    for (int r = 0; r < Q; ++r) {
        for (int c = 0; c < P; ++c) {
            origin[offset] = Combine<C>(origin[offset], *pixel++);
            offset += q;
        }
        offset += rowStep;
    }
}

// The projections run side by side, one a block: each writes its own slot
// and record only, so the buffer is the same on any number of threads.
template <Combination C, int Tail, Stride S>
void Project(int* projections, int N, long givenMaxBins, ProjParam* proj, const int* image, int P,
             int Q) {
    const long maxBins = S == Stride::given ? givenMaxBins : MaxBins(proj, N);
    if constexpr (S == Stride::given) {
        for (int i = 0; i < N; ++i)
            if (proj[i].bins > maxBins)
                Fatal("ERROR: projection %d has %d bins, more than the stride of %ld\n", i,
                      proj[i].bins, maxBins);
    }
    parallel::ForBlocks(N, 1, [&](long begin, long end) {
        for (long i = begin; i < end; ++i)
            ProjectOne<C, Tail>(projections, maxBins, proj[i], static_cast<int>(i), image, P, Q);
    });
}

}  // namespace

void MojetteProjectionPARAM(ProjParam* proj, int N, const int* directions, int P, int Q) {
    for (int i = 0; i < N; ++i) {
        const int p = directions[2 * i];
        const int q = directions[2 * i + 1];
        const Offsets o = CornerOffsets(p, q, P, Q);
        proj[i].p = p;
        proj[i].q = q;
        proj[i].maxOffset = static_cast<int>(o.maxOffset);
        proj[i].minOffset = static_cast<int>(o.minOffset);
        proj[i].bins = static_cast<int>(o.maxOffset - o.minOffset + 1);
    }
}

bool ProjectionFitsInt(int N, const int* directions, int P, int Q) {
    if (N < 0 || P < 1 || Q < 1) return false;
    for (int i = 0; i < N; ++i) {
        const Offsets o = CornerOffsets(directions[2 * i], directions[2 * i + 1], P, Q);
        const long bins = o.maxOffset - o.minOffset + 1;
        if (o.maxOffset > INT_MAX || o.minOffset < INT_MIN || bins > INT_MAX) return false;
    }
    return true;
}

long MaxBins(const ProjParam* proj, int N) {
    long maxBins = 0;
    for (int i = 0; i < N; ++i)
        if (proj[i].bins > maxBins) maxBins = proj[i].bins;
    return maxBins;
}

namespace given_stride {
void MojetteProject(int* projections, int N, long maxBins, ProjParam* proj, const int* image, int P,
                    int Q) {
    Project<Combination::add, 0, Stride::given>(projections, N, maxBins, proj, image, P, Q);
}
}  // namespace given_stride

namespace zero_tail {
void MojetteProject(int* projections, int N, ProjParam* proj, const int* image, int P, int Q) {
    Project<Combination::add, 0, Stride::found>(projections, N, 0, proj, image, P, Q);
}
}  // namespace zero_tail

namespace marked_tail {
void MojetteProject(int* projections, int N, ProjParam* proj, const int* image, int P, int Q) {
    Project<Combination::add, -1, Stride::found>(projections, N, 0, proj, image, P, Q);
}
}  // namespace marked_tail

void MojetteProjectXOR(int* projections, int N, ProjParam* proj, const int* image, int P, int Q) {
    Project<Combination::exclusive_or, 0, Stride::found>(projections, N, 0, proj, image, P, Q);
}

void MojetteProjectMOD(int* projections, int N, ProjParam* proj, const int* image, int P, int Q) {
    Project<Combination::modulo256, 0, Stride::found>(projections, N, 0, proj, image, P, Q);
}
