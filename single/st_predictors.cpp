#include "single/st_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/predict/loco_gap.hpp"
#include "single/dpcm3_value.hpp"
#include "single/predictor_family.hpp"
#include "single/rule_inverse.hpp"

namespace {

using namespace single;

// The column from which a row of n bins sums one pixel less.
int SplitColumn(int P, int n) { return P % n; }

// The split column of the S-transform pairs: a remainder 0 means that every
// column of the row belongs to the first part.
int PairColumn(int P, int n) {
    const int c = P % n;
    return c == 0 ? n : c;
}

// The rules below sweep every raster with the three-row window; their
// first row follows the cell before it from a start value of their own.
// The split column and the last raster row are predicted apart.
struct StRule : RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 3;
    int P;
    static int split(const Site& s, int P) { return SplitColumn(P, s.n); }
};

// stcode's own: median edge detection, unclamped, the prediction subtracted
// as it is (the residual formed in 64 bits and stored modulo 2^32).
struct StLocoRule : StRule {
    static long start(const Site& s) { return s.last ? 128 : 0; }
    long intra(const Site& s) const {
        const WindowSamples w = s.samples();
        const int j = s.j, k = s.k;
        if (j == 1) return k == 0 ? w.N : predict_LOCO(w.W, w.N, w.NW);
        if (k == split(s, P)) return w.N;
        if (j == s.rows() - 1) {
            if (k >= 1) return w.W;
            return s.last ? static_cast<long>((w.N + 128.0) / 2.0) : w.N;
        }
        return predict_LOCO(w.W, w.N, w.NW);
    }
    static long finish(long x, const Site&) { return x; }
    // INTER: the S-transform cascade first, then this rule on every projection.
    void interTransform(const ProjectionBuffer& b) const {
        stcode::inter_STcascade_prediction(b.cells(), b.params(), b.projections(), b.rows(), b.maxBins(), P);
    }
};

// stcode's INTRA only: the INTER cascade has no inverse here.
struct StRules {
    static StLocoRule intra(int P) { return StLocoRule{{{}, P}}; }
};

struct StDpcm3Rule : StRule {
    using Value = double;
    static long start(const Site&) { return 128; }
    double intra(const Site& s) const {
        const WindowSamples w = s.samples();
        const int j = s.j, k = s.k;
        if (j == 1) return k == 0 ? w.N : (w.W + 0.5 * w.N) + (-0.5 * w.NW);
        if (k == split(s, P)) return w.N;
        if (j == s.rows() - 1) return k == 0 ? 128.0 : w.W;
        return DPCM3Value(w.W, w.N, w.NW);
    }
    static long finish(double x, const Site& s) { return ClampPrediction(RoundHalfUp(x), s.N()); }
};

struct StDpcm1Rule : StRule {
    static long start(const Site& s) { return 128L * s.N(); }
    static long intra(const Site& s) {
        const WindowSamples w = s.samples();
        if (s.j == 1 || s.j == s.rows() - 1) return s.k == 0 ? 128L * s.N() : w.W;
        return w.N;
    }
    static long finish(long x, const Site& s) { return ClampWidePrediction(x, s.N()); }
};

// The integer S-transform of a pair: a becomes a - b and b the mean, cut
// towards zero.
void SPair(int& a, int& b) {
    const long x = a, y = b;
    a = static_cast<int>(x - y);
    b = static_cast<int>((x + y) / 2);
}

// In the last raster row the bins from the split on pass to the next projection.
void MoveOn(int& a, int& b) {
    b = a;
    a = 0;
}

void CheckPair(int n, int nNext, int cOwn, int cNext, int N, int rows, long maxBins) {
    const bool fits = n >= 1 && nNext >= 1 && N >= 1 && rows >= 0 && static_cast<long>(rows) * n <= maxBins &&
                      static_cast<long>(rows) * (n + 1) <= 2 * maxBins;
    if (!fits || cNext > cOwn || cOwn - cNext > N)
        Fatal("ERROR: inter_ST2adj_prediction needs row lengths of at least 1, P mod p_(i+1) <= P mod p_i "
              "(0 counting as p) at most N = %d apart, and %d rows inside the slots of %ld bins; got p = %d "
              "and %d, split columns %d and %d.\n",
              N, rows, maxBins, n, nNext, cOwn, cNext);
}

}  // namespace

namespace stcode {

void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins, int P) {
    StLocoRule rule{{{}, P}};
    IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_ST2adj_prediction(int* slot, const ProjParam* params, int N, int rows, long maxBins, int P) {
    const int n = params[0].p;
    const int cOwn = n >= 1 ? PairColumn(P, n) : 0;
    const int cNext = params[1].p >= 1 ? PairColumn(P, params[1].p) : 0;
    CheckPair(n, params[1].p, cOwn, cNext, N, rows, maxBins);
    // The pair's own slots and the one after: the snapshots may reach past the
    // rasters, where the bounded reads give 0 beyond these three slots.
    const ProjectionBuffer pair(slot, 2, maxBins);
    std::vector<int> scratch(2L * N, 0);
    int* S = scratch.data();  // snapshot of the current phase-2 step
    int* T = S + N;           // snapshot of the step before
    long a = 0, b = maxBins;
    for (int j = 0; j < rows; ++j) {
        const bool lastRow = j == rows - 1;
        int col = 0;
        for (; col < cNext; ++col) SPair(slot[a++], slot[b++]);
        for (int u = 0; col < cOwn; ++col, ++u) {
            if (j == 0) {
                for (int e = 0; e < N; ++e) S[e] = pair.read(a + e);
                SPair(slot[a], slot[b]);
            } else if (lastRow) {
                MoveOn(slot[a], slot[b]);
            } else {
                std::copy(S, S + N, T);
                for (int e = 0; e < N; ++e) S[e] = pair.read(a + e);
                slot[a] = static_cast<int>(static_cast<long>(slot[a]) - T[u]);
            }
            ++a;
            ++b;
        }
        for (; col < n; ++col) {
            if (lastRow) {
                MoveOn(slot[a++], slot[b++]);
            } else {
                SPair(slot[a++], slot[b++]);
            }
        }
        ++b;  // the last column of the next projection's row stays as it is
    }
}

void inter_STcascade_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                int P) {
    for (int i = 0; i + 1 < N; ++i)
        inter_ST2adj_prediction(projections + i * maxBins, params + i, N, rows, maxBins, P);
}

void inter_STcascade_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                     int P) {
    StLocoRule rule{{{}, P}};
    InterPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

void intra_DPCM1_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    StDpcm1Rule rule{{{}, 0}};
    IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

void intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins, int P) {
    StDpcm3Rule rule{{{}, P}};
    IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_ST_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    const int p0 = params[0].p;
    const int last = N - 1;
    for (int j = 0; j < rows; ++j) {
        // Projection k walks rows of p0 + k cells; a cell past its raster's
        // cut is read as it lies but not written.
        auto at = [&](int k, int column) { return buffer.slotStart(k) + static_cast<long>(j) * (p0 + k) + column; };
        auto write = [&](int k, long index, long v) {
            if (index >= buffer.slotStart(k) && index < buffer.rasterLimit(k)) buffer.at(index) = static_cast<int>(v);
        };
        // One step among projections first ... N - 2 and the last one.
        auto step = [&](int first, int column) {
            const long lastIndex = at(last, column);
            const long L = buffer.read(lastIndex);
            long sum = L;
            for (int k = first; k < last; ++k) {
                const long index = at(k, column);
                const long v = buffer.read(index);
                sum += v;
                write(k, index, v - L);
            }
            write(last, lastIndex, sum / (N - first));
        };
        for (int column = 0; column < p0; ++column) step(0, column);
        for (int first = 1; first < N; ++first) step(first, p0 + first - 1);
    }
}

RuleInverse LOCO_inverse() { return InverseOf<StRules>(); }

void CheckCascadeArguments(int P, int Q, int N, int type) {
    if (type != 1 || N < 2) return;
    const long p0 = (static_cast<long>(P) + N - 1) / N;
    for (int i = 0; i + 1 < N; ++i) {
        const int cOwn = PairColumn(P, static_cast<int>(p0 + i));
        const int cNext = PairColumn(P, static_cast<int>(p0 + i + 1));
        if (cNext > cOwn)
            Fatal("ERROR: stcode codes INTER only when P mod p_(i+1) <= P mod p_i (a remainder 0 counting as p) "
                  "for every pair of neighbouring projections; P = %d, N = %d gives %d > %d for the pair "
                  "(%d, %d). Use another N, or INTRA (0).\n",
                  P, N, cNext, cOwn, i, i + 1);
    }
    const long overrun = (N - 1L) * (N - 1L) + N * p0 - P;
    if (overrun > Q)
        Fatal("ERROR: stcode codes INTER only when every raster of Q + N - 1 rows fits its slot, "
              "(N - 1)^2 + N*p_0 - P <= Q; P = %d, Q = %d, N = %d gives %ld. Use a smaller N, or INTRA (0).\n",
              P, Q, N, overrun);
}

}  // namespace stcode
