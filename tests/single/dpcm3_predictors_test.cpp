// DPCM3 projection predictors against a plain reading of the coding rules
// (the intra rule with its two-row window, read literally), and the inverse
// of the intra predictor.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "lib/predict/loco_gap.hpp"
#include "single/dpcm3_predictors.hpp"
#include "tests/single/predictor_cases.hpp"

namespace {

// The weights 0.9 + 0.9 - 0.8 sum to 1, so a flat area predicts itself: three neighbours of 100
// give 90 + 90 - 80 = 100. The brackets fix the order of the additions; another grouping can
// differ in the last bit and tip a later floor or trunc to the next integer.
double D(int W, int N, int NW) { return (0.9 * W + 0.9 * N) + (-0.8 * NW); }

class TextbookDpcm3 {
public:
    // The threshold acts in inter() alone; intra() doesn't read it.
    explicit TextbookDpcm3(const textbook_rasters::Projected& pr, double threshold = 0.95) : t_(pr), threshold_(threshold) {}

    std::vector<int> intra(int rows) {
        for (int i = 0; i < t_.projections(); ++i) {
            // With n cells to a row, w(k) lies in the row above and w(n + k - 1) just left of the
            // current cell; at k = 0 that is the end of the row above.
            const int n = t_.n(i);
            t_.forEachCell(i, rows, 2, [&](int j, int k, long index) {
                const int W = t_.w(n + k - 1), N = t_.w(k);
                // NW at column 0: the last cell of row j - 2, as projected.
                const int NW = k > 0 ? t_.w(k - 1) : t_.orig(index - n - 1);
                double x;
                if (j == 0) {
                    x = k == 0 ? 128 : W;
                } else if (j == 1 && k == 0) {
                    // Row j - 2 doesn't exist yet, so there is no NW to feed D.
                    x = N;
                } else {
                    x = D(W, N, NW);
                }
                // Rounds halves up, then clamps: W = 10, N = 11, NW = 10 give 10.9, predicted as
                // 11.
                t_.outCell(index) = t_.orig(index) - t_.Clamp(static_cast<long>(std::floor(x + 0.5)));
            });
        }
        return t_.out();
    }

    std::vector<int> inter(int rows) {
        t_.interRasters(rows, [&](int r, int j, int k, long, const int*, textbook_rasters::Shift s) {
            const int n = t_.n(r);
            // Here the current row starts at 2n in the window and the row above at n.
            const double own = D(t_.w(2 * n + k - 1), t_.w(n + k), t_.w(n + k - 1));
            const long t = k - s.shift;
            // Strictly above: a best of exactly the threshold keeps the projection's own
            // prediction.
            if (s.best > threshold_) {
                ++uses_;
                // Adds the error D makes on the reference at the shifted cell: own 100.4,
                // reference 57 predicted as 50 gives 107.4, cut to 107. Unlike intra(), the result
                // is truncated towards zero, not rounded.
                return static_cast<long>(std::trunc(
                    (own + t_.ref(r, j, t)) - D(t_.ref(r, j, t - 1), t_.ref(r, j - 1, t), t_.ref(r, j - 1, t - 1))));
            }
            return static_cast<long>(std::trunc(own));
        });
        // The last projection is coded without a reference, by predict_LOCO instead of D. With N =
        // 1 it is also the first, so this loop covers the whole image.
        const int last = t_.projections() - 1;
        const int n = t_.n(last);
        t_.forEachCell(last, rows, 2, [&](int j, int k, long index) {
            const int W = t_.w(n + k - 1);
            const int pred = j == 0 ? (k == 0 ? 128 : W) : predict_LOCO(W, t_.w(k), t_.w(k - 1));
            t_.outCell(index) = t_.orig(index) - t_.Clamp(pred);
        });
        return t_.out();
    }

    long referenceUses() const { return uses_; }

private:
    textbook_rasters::Rasters t_;
    double threshold_;
    long uses_ = 0;
};

using textbook_rasters::Case;

textbook_rasters::Projected ProjectCase(const Case& c) { return textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive); }

class Dpcm3Predictors : public ::testing::TestWithParam<Case> {};

TEST_P(Dpcm3Predictors, MatchTheTextbookRules) {
    const Case c = GetParam();
    const textbook_rasters::Projected pr = ProjectCase(c);
    const int rows = c.Q + c.N - 1;
    // A new object for each call keeps window, output and use count from carrying over.
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const auto& p, int r) { return TextbookDpcm3(p).intra(r); }, intra_DPCM3_prediction, "intra");
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const auto& p, int r) { return TextbookDpcm3(p).inter(r); }, inter_DPCM3_prediction, "inter");
}

// Rasters cut at their slots never overlap, so the inverse gives back every
// cell of the buffer, tails and spare slot included, whatever the shape.
TEST_P(Dpcm3Predictors, InverseRebuildsTheProjections) {
    const Case c = GetParam();
    const int rows = c.Q + c.N - 1;
    textbook_rasters::Projected pr = ProjectCase(c);
    const std::vector<int> projected = pr.cells;
    intra_DPCM3_prediction(pr.cells.data(), pr.params.data(), c.N, rows, pr.maxBins);
    // Without this check, a predictor and an inverse that both did nothing would pass.
    ASSERT_NE(pr.cells, projected);
    INV_intra_DPCM3_prediction(pr.cells.data(), pr.params.data(), c.N, rows, pr.maxBins);
    EXPECT_EQ(pr.cells, projected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Dpcm3Predictors,
                         ::testing::ValuesIn(textbook_rasters::Shapes({{5, 2, 1, false}, {64, 64, 4, false}})),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param); });

TEST(Dpcm3Predictors, CasesUseTheReferenceOnlyAboveItsThreshold) {
    textbook_rasters::ExpectTheThresholdMatters<TextbookDpcm3>(0.5);
}

// Residuals that no coder produced still rebuild to defined values: the
// addition wraps (the first bin, predicted 128, from INT_MAX).
TEST(Dpcm3Predictors, InverseOfAnyResidualsWraps) {
    textbook_rasters::Projected pr = ProjectCase({9, 6, 3, true});
    for (std::size_t c = 0; c < pr.cells.size(); ++c) pr.cells[c] = (c % 3 == 0) ? INT_MAX : (c % 3 == 1 ? INT_MIN : -7);
    INV_intra_DPCM3_prediction(pr.cells.data(), pr.params.data(), 3, 6 + 3 - 1, pr.maxBins);
    // INT_MAX + 128 less 2^32, written so that the test itself doesn't overflow.
    EXPECT_EQ(pr.cells[0], INT_MIN + 127);
}

}  // namespace
