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
    // The file's: the cascade keeping the cells it loses, their count, and its inverse.
    std::vector<int> interTransformKeepingLost(const ProjectionBuffer& b) const {
        return stcode::STcascadeKeepingLost(b.cells(), b.params(), b.projections(), b.rows(), b.maxBins(), P);
    }
    long interLostCount(const ProjectionBuffer& b) const {
        return stcode::STcascadeLostCount(b.params(), b.projections(), b.rows(), P);
    }
    void interUntransform(const ProjectionBuffer& b, const ProjectionBuffer& original, const int* lost) const {
        stcode::INV_inter_STcascade_prediction(b.cells(), b.params(), b.projections(), b.rows(), b.maxBins(), P,
                                               original.cells(), lost);
    }
};

struct StRules {
    static StLocoRule intra(int P) { return StLocoRule{{{}, P}}; }
    static StLocoRule inter(int P) { return StLocoRule{{{}, P}}; }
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

// The columns of pair (i, i + 1) and what its inverse needs of them.
struct Pair {
    int n = 1;          // p_i; projection i + 1 is walked n + 1 cells a row
    int cOwn = 0, cNext = 0;
    int rows = 0;
    long nextBins = 0;  // bins of projection i + 1

    int snapshots() const { return cOwn - cNext; }  // phase-2 columns a row
    bool middle(int j) const { return j >= 1 && j + 1 < rows; }
    // A middle row's second snapshot column loses its cell (it becomes the
    // cell minus itself): one cell a middle row, sent beside the residuals.
    long lostCells() const { return snapshots() >= 2 && rows > 2 ? rows - 2L : 0; }
};

Pair PairOf(const ProjParam* params, int rows, int P) {
    Pair pair;
    pair.n = params[0].p;
    pair.cOwn = PairColumn(P, pair.n);
    pair.cNext = PairColumn(P, params[1].p);
    pair.rows = rows;
    pair.nextBins = params[1].bins;
    return pair;
}

// The cascade, keeping in `lost` (when given) each pair's lost cells as the
// pair finds them, pair by pair and row by row.
void Cascade(int* projections, const ProjParam* params, int N, int rows, long maxBins, int P,
             std::vector<int>* lost) {
    for (int i = 0; i + 1 < N; ++i) {
        int* slot = projections + i * maxBins;
        const Pair pair = PairOf(params + i, rows, P);
        if (lost && pair.lostCells() > 0)
            for (int j = 1; j + 1 < rows; ++j) lost->push_back(slot[static_cast<long>(j) * pair.n + pair.cNext + 1]);
        stcode::inter_ST2adj_prediction(slot, params + i, N, rows, maxBins, P);
    }
}

// The S-pair undone: from the difference d (at `a`) and the mean m (at
// `b`), the two cells as the pair found them. The cell of projection i + 1
// is still as projected (no earlier pair writes it): past its bins it is the
// projection's own value `original`, which gives a = d + b. Over a bin both
// cells are at least 0 (a cell of projection i is -1 only over its own tail,
// and a cell there meets a cell past projection i + 1's bins: the pair's
// walk is j cells further into projection i + 1 at row j, its bins Q - 1
// longer, and a tail cell lies in row Q - 1 or later), so the sum a + b is
// 2m plus the parity of d. Sums in 64 bits: damaged cells may hold anything.
void UndoSPair(int& a, int& b, bool pastBins, int original) {
    const long d = a, m = b;
    if (pastBins) {
        b = original;
        a = static_cast<int>(d + original);
        return;
    }
    const long sum = 2 * m + (d & 1);
    a = static_cast<int>((sum + d) / 2);
    b = static_cast<int>((sum - d) / 2);
}

// Pair (i, i + 1) undone in place: `slot` at projection i, as the cascade
// left both projections (projection i + 1 as the next pair found it),
// `original` the same cells as projected from a blank image (every cell past
// the bins as it is in any image), `lost` the pair's lost cells.
//
// The pair's steps are undone in two passes. First every step that reads
// only its own two cells: the S-pairs, and the last row's moves (the cell of
// projection i + 1 had its own value past the bins: the move is from column
// P mod p_(i+1) on, where row Q + N - 2 of projection i + 1 lies past its
// bins). Then the middle rows' snapshot columns, top row first: the cell at
// u = 0 lost the cell above the row's last snapshot column as the pair found
// it, rebuilt by then; u = 1 is a lost cell; u >= 2 lost cell u - 1 places
// to its right as the pair found it, which the first pass or a larger u has
// rebuilt, the layout check having kept that cell out of the next middle
// row's snapshot columns.
void UndoPair(const Pair& pair, int* slot, const int* original, long maxBins, const int* lost) {
    const int n = pair.n;
    auto A = [&](int j, int col) { return static_cast<long>(j) * n + col; };
    auto B = [&](int j, int col) { return maxBins + static_cast<long>(j) * (n + 1) + col; };
    auto sPair = [&](int j, int col) {
        const long b = B(j, col);
        UndoSPair(slot[A(j, col)], slot[b], b - maxBins >= pair.nextBins, original[b]);
    };
    for (int j = 0; j < pair.rows; ++j) {
        const bool lastRow = j + 1 == pair.rows;
        for (int col = 0; col < n; ++col) {
            const bool snapshot = col >= pair.cNext && col < pair.cOwn;
            const bool moved = lastRow && col >= pair.cNext && !(snapshot && j == 0);
            if (moved) {
                const long b = B(j, col);
                slot[A(j, col)] = slot[b];
                slot[b] = original[b];
            } else if (!snapshot || j == 0) {
                sPair(j, col);
            }
        }
    }
    for (int j = 1; j + 1 < pair.rows; ++j) {
        for (int u = pair.snapshots() - 1; u >= 0; --u) {
            const long a = A(j, pair.cNext + u);
            if (u == 1) {
                slot[a] = *lost++;
            } else {
                const long before = u == 0 ? A(j - 1, pair.cOwn - 1) : a - 1 + u;
                slot[a] = static_cast<int>(static_cast<long>(slot[a]) + slot[before]);
            }
        }
    }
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
    Cascade(projections, params, N, rows, maxBins, P, nullptr);
}

std::vector<int> STcascadeKeepingLost(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                      int P) {
    std::vector<int> lost;
    Cascade(projections, params, N, rows, maxBins, P, &lost);
    return lost;
}

long STcascadeLostCount(const ProjParam* params, int N, int rows, int P) {
    long count = 0;
    for (int i = 0; i + 1 < N; ++i) {
        const Pair pair = PairOf(params + i, rows, P);
        // A snapshot column's cell that lost a cell of the next middle row's
        // snapshot columns (rows of fewer than 2N cells or so), or a move
        // onto a bin, would leave the inverse a cell it has not rebuilt.
        const int uMax = pair.snapshots() - 1;
        const bool reachesNextRow = uMax >= 2 && rows >= 4 && 2 * uMax - 1 >= pair.n;
        const bool movesOntoBin = pair.cNext < pair.n &&
                                  static_cast<long>(rows - 1) * (pair.n + 1) + pair.cNext < pair.nextBins;
        if (reachesNextRow || movesOntoBin)
            Fatal("ERROR: stcode INTER writes a file only when each pair's snapshot columns lie within one row "
                  "(2 (P mod p_i - P mod p_(i+1)) - 3 < p_i); P = %d, N = %d breaks it at pair (%d, %d). Use "
                  "another N, or --mode intra.\n",
                  P, N, i, i + 1);
        count += pair.lostCells();
    }
    return count;
}

void INV_inter_STcascade_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                    int P, const int* original, const int* lost) {
    std::vector<long> first(N, 0);  // where each pair's lost cells start
    for (int i = 0; i + 2 < N; ++i) first[i + 1] = first[i] + PairOf(params + i, rows, P).lostCells();
    for (int i = N - 2; i >= 0; --i)
        UndoPair(PairOf(params + i, rows, P), projections + i * maxBins, original + i * maxBins, maxBins,
                 lost + first[i]);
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
