// stcode's projection predictors against plain readings of their rules: the
// intra rules over literal windows, the S-transform pair cell by cell from
// the buffer as it was before the pair, and the N-way transform with one
// literal cursor per projection.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/predict/loco_gap.hpp"
#include "single/st_predictors.hpp"
#include "tests/single/predictor_cases.hpp"

namespace {

using textbook_rasters::Case;
using textbook_rasters::Projected;

int Clamp(long v, int N) { return static_cast<int>(std::min<long>(std::max<long>(v, 0), 255L * N)); }

// rule(i, j, k, W, N, NW, n) gives the prediction of a cell from the
// three-row window; finish(x) what is subtracted.
template <typename Rule, typename Finish>
std::vector<int> TextbookIntra(const Projected& pr, int rows, Rule rule, Finish finish) {
    textbook_rasters::Rasters t(pr);
    for (int i = 0; i < pr.N; ++i) {
        const int n = t.n(i);
        t.forEachCell(i, rows, 3, [&](int j, int k, long index) {
            t.outCell(index) = t.orig(index) - finish(rule(i, j, k, t.w(2 * n + k - 1), t.w(n + k), t.w(n + k - 1), n));
        });
    }
    return t.out();
}

std::vector<int> TextbookStLoco(const Projected& pr, int rows, int P) {
    const int last = pr.N - 1;
    return TextbookIntra(
        pr, rows,
        [&](int i, int j, int k, int W, int N, int NW, int n) -> double {
            if (j == 0) return k > 0 ? W : (i == last ? 128 : 0);
            if (j == 1) return k == 0 ? N : predict_LOCO(W, N, NW);
            if (k == P % n) return N;
            if (j == rows - 1) return k >= 1 ? W : (i == last ? (N + 128) / 2.0 : N);
            return predict_LOCO(W, N, NW);
        },
        [](double x) { return static_cast<int>(std::trunc(x)); });
}

std::vector<int> TextbookDpcm1(const Projected& pr, int rows) {
    const int N = pr.N;
    return TextbookIntra(
        pr, rows,
        [&](int, int j, int k, int W, int above, int, int) -> double {
            if (j <= 1 || j == rows - 1) return k == 0 ? 128.0 * N : W;
            return above;
        },
        [&](double x) { return Clamp(static_cast<long>(std::floor(x + 0.5)), N); });
}

std::vector<int> TextbookStDpcm3(const Projected& pr, int rows, int P) {
    return TextbookIntra(
        pr, rows,
        [&](int, int j, int k, int W, int N, int NW, int n) -> double {
            if (j == 0) return k == 0 ? 128 : W;
            if (j == 1) return k == 0 ? N : (W + 0.5 * N) + (-0.5 * NW);
            if (k == P % n) return N;
            if (j == rows - 1) return k == 0 ? 128 : W;
            return (0.9 * W + 0.9 * N) + (-0.8 * NW);
        },
        [&](double x) { return Clamp(static_cast<long>(std::floor(x + 0.5)), pr.N); });
}

int PairColumn(int P, int n) { return P % n == 0 ? n : P % n; }

// Pair (i, i + 1) cell by cell from `before`, the buffer as the pair finds it.
void TextbookPair(std::vector<int>& cells, long maxBins, int i, int n, int rows, int P) {
    const std::vector<int> before = cells;
    const int cOwn = PairColumn(P, n), cNext = PairColumn(P, n + 1);
    auto A = [&](int j, int col) { return i * maxBins + static_cast<long>(j) * n + col; };
    auto B = [&](int j, int col) { return (i + 1) * maxBins + static_cast<long>(j) * (n + 1) + col; };
    for (int j = 0; j < rows; ++j) {
        const bool last = j == rows - 1;
        for (int col = 0; col < n; ++col) {
            const long a = A(j, col), b = B(j, col);
            if (col < cNext || (j == 0 && col < cOwn) || (!last && col >= cOwn)) {
                cells[a] = before[a] - before[b];
                cells[b] = (before[a] + before[b]) / 2;
            } else if (last) {
                cells[b] = before[a];
                cells[a] = 0;
            } else {
                // The step before saw this row's cells from u - 1 places on,
                // or for u = 0 the previous row's last column of the part.
                const int u = col - cNext;
                cells[a] = before[a] - (u == 0 ? before[A(j - 1, cOwn - 1)] : before[a + u - 1]);
            }
        }
    }
}

std::vector<int> TextbookCascade(const Projected& pr, int rows, int P) {
    std::vector<int> cells = pr.cells;
    for (int i = 0; i + 1 < pr.N; ++i) TextbookPair(cells, pr.maxBins, i, pr.params[i].p, rows, P);
    return cells;
}

// One cursor per projection; a cursor past its raster's cut reads the buffer
// as it lies (0 outside) and writes nothing.
std::vector<int> TextbookNWay(const Projected& pr, int rows) {
    const textbook_rasters::Rasters t(pr);
    std::vector<int> cells = pr.cells;
    const int N = pr.N, last = N - 1, p0 = pr.params[0].p;
    std::vector<long> cursor(N);
    for (int k = 0; k < N; ++k) cursor[k] = t.start(k);
    auto get = [&](long c) { return c >= 0 && c < static_cast<long>(cells.size()) ? cells[c] : 0; };
    auto put = [&](int k, long v) {
        if (cursor[k] < t.limit(k)) cells[cursor[k]] = static_cast<int>(v);
    };
    auto step = [&](int first) {
        const int L = get(cursor[last]);
        long sum = 0;
        for (int k = first; k < N; ++k) sum += get(cursor[k]);
        for (int k = first; k < last; ++k) put(k, get(cursor[k]) - L);
        put(last, sum / (N - first));
        for (int k = first; k < N; ++k) ++cursor[k];
    };
    for (int j = 0; j < rows; ++j) {
        for (int c = 0; c < p0; ++c) step(0);
        for (int first = 1; first < N; ++first) step(first);
    }
    return cells;
}

Projected ProjectCase(const Case& c) { return textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive); }

Projected ProjectImage(const std::vector<int>& image, int P, int Q, int N) {
    return textbook_rasters::Project(image, P, Q, N, single::DirectionSet::Consecutive);
}

class StIntraPredictors : public ::testing::TestWithParam<Case> {};

TEST_P(StIntraPredictors, MatchTheTextbookRules) {
    const Case c = GetParam();
    const Projected pr = ProjectCase(c);
    const int rows = c.Q + c.N - 1;
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [&](const Projected& p, int r) { return TextbookStLoco(p, r, c.P); },
        [&](int* cells, const ProjParam* params, int N, int r, long maxBins) {
            stcode::intra_LOCO_prediction(cells, params, N, r, maxBins, c.P);
        },
        "intra_LOCO_prediction");
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const Projected& p, int r) { return TextbookDpcm1(p, r); }, stcode::intra_DPCM1_prediction,
        "intra_DPCM1_prediction");
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [&](const Projected& p, int r) { return TextbookStDpcm3(p, r, c.P); },
        [&](int* cells, const ProjParam* params, int N, int r, long maxBins) {
            stcode::intra_DPCM3_prediction(cells, params, N, r, maxBins, c.P);
        },
        "intra_DPCM3_prediction");
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const Projected& p, int r) { return TextbookNWay(p, r); }, stcode::inter_ST_prediction,
        "inter_ST_prediction");
}

// Split columns 0 (P a multiple of p) and inside the row; small images with
// the largest N cut the rasters at the end of their slots.
INSTANTIATE_TEST_SUITE_P(Shapes, StIntraPredictors,
                         ::testing::ValuesIn(textbook_rasters::Shapes({{9, 5, 1, true}, {64, 12, 4, true}})),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param); });

class StCascade : public ::testing::TestWithParam<Case> {};

// Only arguments that stcode accepts in INTER mode: the cascade is undefined
// for the others.
TEST_P(StCascade, MatchesThePairRulesAppliedInOrder) {
    const Case c = GetParam();
    const int rows = c.Q + c.N - 1;
    ASSERT_NO_THROW(stcode::CheckCascadeArguments(c.P, c.Q, c.N, 1));
    Projected pr = ProjectCase(c);
    Projected cascaded = pr;
    cascaded.cells = TextbookCascade(pr, rows, c.P);
    stcode::inter_STcascade_prediction(pr.cells.data(), pr.params.data(), c.N, rows, pr.maxBins, c.P);
    EXPECT_EQ(pr.cells, cascaded.cells) << "cascade";
    // stcode's INTER coding: the intra rules then meet differences below -128.
    const std::vector<int> coded = TextbookStLoco(cascaded, rows, c.P);
    pr = ProjectCase(c);
    stcode::inter_STcascade_LOCO_prediction(pr.cells.data(), pr.params.data(), c.N, rows, pr.maxBins, c.P);
    EXPECT_EQ(pr.cells, coded) << "cascade, then intra_LOCO_prediction";
}

INSTANTIATE_TEST_SUITE_P(Accepted, StCascade,
                         ::testing::Values(Case{256, 10, 4, true}, Case{256, 12, 4, false}, Case{64, 64, 4, true},
                                           Case{40, 30, 4, true}, Case{17, 6, 3, true}, Case{1, 9, 3, true},
                                           Case{12, 12, 2, false}, Case{9, 2, 1, true}, Case{512, 60, 8, true}),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param); });

// Column 0 of the last raster row of the last projection: (N + 128) / 2 cut
// towards zero, so -131 above gives -1, not -2.
TEST(StIntraLoco, HalvesTheLastRowTowardsZero) {
    std::vector<int> cells = {0, 0, -131, 0, 10, 0, 0, 0};
    ProjParam params[1] = {{2, 1, 4, 0, 0, nullptr}};
    stcode::intra_LOCO_prediction(cells.data(), params, 1, 3, 4, 1);
    EXPECT_EQ(cells[4], 11);
}

// The hand-checkable S-pairs: with P = 3 and rows of 3 and 4 bins every bin of
// row 0 is paired with the bin below it in the next projection.
TEST(StPair, TakesDifferenceAndMeanCutTowardsZero) {
    const long maxBins = 8;
    std::vector<int> cells(3 * maxBins, 0);
    int* A = cells.data();
    int* B = A + maxBins;
    A[0] = 5, A[1] = 2, A[2] = -1;
    B[0] = 2, B[1] = 5, B[2] = 0, B[3] = 99;
    ProjParam params[2] = {{3, 1, 8, 0, 0, nullptr}, {4, 1, 8, 0, 0, nullptr}};
    stcode::inter_ST2adj_prediction(cells.data(), params, 2, 2, maxBins, 3);
    EXPECT_EQ(std::vector<int>(A, A + 3), (std::vector<int>{3, -3, -1}));
    EXPECT_EQ(std::vector<int>(B, B + 4), (std::vector<int>{3, 3, 0, 99}));
}

// P = 256, N = 4: p = 64 ... 67; the pair (0, 1) splits at 61 and 64, the
// pair (1, 2) at 58 and 61.
TEST(StPair, SnapshotColumnsOfAWideImage) {
    const int P = 256, Q = 10, N = 4, rows = Q + N - 1;
    const Projected pr = ProjectImage(testing_support::NoiseImage(P, Q, 3), P, Q, N);
    for (int i : {0, 1}) {
        const int n = pr.params[i].p, cNext = i == 0 ? 61 : 58, cOwn = cNext + 3;
        std::vector<int> cells = pr.cells;
        stcode::inter_ST2adj_prediction(cells.data() + i * pr.maxBins, pr.params.data() + i, N, rows,
                                        pr.maxBins, P);
        auto A = [&](int j, int col) { return i * pr.maxBins + static_cast<long>(j) * n + col; };
        auto B = [&](int j, int col) { return (i + 1) * pr.maxBins + static_cast<long>(j) * (n + 1) + col; };
        for (int j = 1; j + 1 < rows; ++j) {
            EXPECT_EQ(cells[A(j, cNext + 1)], 0) << "second snapshot column, row " << j;
            EXPECT_EQ(cells[A(j, cNext)], pr.cells[A(j, cNext)] - pr.cells[A(j - 1, cOwn - 1)]) << j;
            EXPECT_EQ(cells[A(j, cNext - 1)], pr.cells[A(j, cNext - 1)] - pr.cells[B(j, cNext - 1)]) << j;
            for (int col = cNext; col < cOwn; ++col) EXPECT_EQ(cells[B(j, col)], pr.cells[B(j, col)]) << j;
            EXPECT_EQ(cells[B(j, n)], pr.cells[B(j, n)]) << j;
        }
        const int last = rows - 1;
        for (int col = cNext; col < n; ++col) {
            EXPECT_EQ(cells[A(last, col)], 0) << col;
            EXPECT_EQ(cells[B(last, col)], pr.cells[A(last, col)]) << col;
        }
        EXPECT_EQ(cells[B(last, n)], pr.cells[B(last, n)]);
    }
}

// Refused: a split column of the next projection past the own one (the
// cursors would run ahead of the rows), and rasters past their slots.
TEST(StPair, RefusesUndefinedPairs) {
    const int P = 256, Q = 16, N = 8, rows = Q + N - 1;
    Projected pr = ProjectImage(testing_support::SmoothImage(P, Q), P, Q, N);
    EXPECT_THROW(stcode::inter_ST2adj_prediction(pr.cells.data() + 4 * pr.maxBins, pr.params.data() + 4, N,
                                                 rows, pr.maxBins, P),
                 FatalError);
    EXPECT_THROW(stcode::inter_ST2adj_prediction(pr.cells.data(), pr.params.data(), N, 3 * rows, pr.maxBins, P),
                 FatalError);
}

// The driver's check agrees with the geometry: refused exactly when some
// pair has c_next > c_own or a raster of projections 0 ... N - 2 runs past
// its slot.
TEST(StCheck, RefusesExactlyTheUndefinedCascades) {
    for (int Q = 2; Q <= 24; Q += 3) {
        for (int P = 1; P <= 70; P += 3) {
            for (int N = 1; N < Q; ++N) {
                Projected pr = ProjectImage(std::vector<int>(P * Q, 0), P, Q, N);
                const int rows = Q + N - 1;
                bool defined = true;
                for (int i = 0; i + 1 < N; ++i) {
                    const int n = pr.params[i].p;
                    defined = defined && PairColumn(P, n + 1) <= PairColumn(P, n) &&
                              static_cast<long>(rows) * n <= pr.maxBins;
                }
                bool refused = false;
                try {
                    stcode::CheckCascadeArguments(P, Q, N, 1);
                } catch (const FatalError& e) {
                    refused = true;
                    EXPECT_EQ(std::string(e.what()).rfind("ERROR: stcode codes INTER only when ", 0), 0u);
                }
                EXPECT_EQ(refused, !defined) << P << "x" << Q << " N = " << N;
                EXPECT_NO_THROW(stcode::CheckCascadeArguments(P, Q, N, 0));
            }
        }
    }
}

// The cascade's inverse gives back every cell of every raster from the
// cascade's result, the cells it loses and the cells past the bins, on every
// layout that stcode codes into a file, with bins of any value a bin may
// hold (not only those of an image: each cell checks its own rule). A
// layout whose cascade the inverse cannot undo is refused with one line.
TEST(StCascadeInverse, UndoesTheCascadeOnRandomRasters) {
    std::mt19937 random(7);
    int undone = 0;
    for (int Q = 2; Q <= 26; Q += 4) {
        for (int P = 1; P <= 90; P += 4) {
            for (int N = 2; N < Q; ++N) {
                try {
                    stcode::CheckCascadeArguments(P, Q, N, 1);
                } catch (const FatalError&) {
                    continue;
                }
                Projected pr = ProjectImage(std::vector<int>(P * Q, 0), P, Q, N);
                const int rows = Q + N - 1;
                long lostCount = 0;
                try {
                    lostCount = stcode::STcascadeLostCount(pr.params.data(), N, rows, P);
                } catch (const FatalError& e) {
                    EXPECT_EQ(std::string(e.what()).rfind("ERROR: stcode INTER writes a file only when ", 0), 0u);
                    continue;
                }
                const std::vector<int> original = pr.cells;  // a blank image's: bins 0, tails as projected
                std::uniform_int_distribution<int> bin(0, 255 * Q);
                for (int i = 0; i < N; ++i)
                    for (long b = 0; b < pr.params[i].bins; ++b) pr.cells[i * pr.maxBins + b] = bin(random);
                std::vector<int> cells = pr.cells;
                const std::vector<int> lost =
                    stcode::STcascadeKeepingLost(cells.data(), pr.params.data(), N, rows, pr.maxBins, P);
                EXPECT_EQ(static_cast<long>(lost.size()), lostCount) << P << "x" << Q << " N = " << N;
                std::vector<int> cascaded = pr.cells;
                stcode::inter_STcascade_prediction(cascaded.data(), pr.params.data(), N, rows, pr.maxBins, P);
                ASSERT_EQ(cells, cascaded) << "the cascade keeping its lost cells is the cascade";
                stcode::INV_inter_STcascade_prediction(cells.data(), pr.params.data(), N, rows, pr.maxBins, P,
                                                       original.data(), lost.data());
                EXPECT_EQ(cells, pr.cells) << P << "x" << Q << " N = " << N;
                ++undone;
            }
        }
    }
    EXPECT_GT(undone, 100);
}

}  // namespace
