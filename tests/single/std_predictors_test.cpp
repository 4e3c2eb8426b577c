// STD projection predictors against a plain reading of the coding rules.
#include <gtest/gtest.h>

#include <vector>

#include "single/std_predictors.hpp"
#include "tests/single/predictor_cases.hpp"

namespace {

// Computes the expected STD residuals cell by cell, for comparison with the library's in-place
// predictors. Prediction starts from the left neighbour in the raster's window; inter mode adds
// the reference's local step where the two correlate well enough. Results and the use count
// accumulate in the object, so each run needs a fresh one.
class TextbookStd {
public:
    explicit TextbookStd(const textbook_rasters::Projected& pr, double threshold = 0.5) : t_(pr), threshold_(threshold) {}

    std::vector<int> intra(int rows) {
        for (int i = 0; i < t_.projections(); ++i) intraRaster(i, rows);
        return t_.out();
    }

    std::vector<int> inter(int rows) {
        t_.interRasters(rows, [&](int r, int j, int k, long, const int*, textbook_rasters::Shift s) {
            const long t = k - s.shift;
            long pred = t_.w(2 * t_.n(r) + k - 1);
            // The comparison is strict: at the default, a best correlation of exactly 0.5 leaves
            // the left neighbour alone.
            if (s.best > threshold_) {
                ++uses_;
                // With 500 to the left and reference cells 300 then 310, the prediction is 510.
                pred += t_.ref(r, j, t) - t_.ref(r, j, t - 1);
            }
            return pred;
        });
        // The last projection has no successor to serve as reference, so it is coded intra.
        intraRaster(t_.projections() - 1, rows);
        return t_.out();
    }

    long referenceUses() const { return uses_; }

private:
    void intraRaster(int i, int rows) {
        const int n = t_.n(i);
        t_.forEachCell(i, rows, 3, [&](int j, int k, long index) {
            // At k = 0 in later rows this reads the preceding row's last cell. The raster's first
            // cell has none, so it takes 128 * N, e.g. 512 for N = 4.
            const int pred = (j == 0 && k == 0) ? 128 * t_.projections() : t_.w(2 * n + k - 1);
            t_.outCell(index) = t_.orig(index) - t_.Clamp(pred);
        });
    }

    textbook_rasters::Rasters t_;
    double threshold_;
    long uses_ = 0;
};

using textbook_rasters::Case;

textbook_rasters::Projected ProjectCase(const Case& c) { return textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive); }

class StdPredictors : public ::testing::TestWithParam<Case> {};

TEST_P(StdPredictors, MatchTheTextbookRules) {
    const Case c = GetParam();
    const textbook_rasters::Projected pr = ProjectCase(c);
    const int rows = c.Q + c.N - 1;
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const auto& p, int r) { return TextbookStd(p).intra(r); }, intra_STD_prediction, "intra");
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const auto& p, int r) { return TextbookStd(p).inter(r); }, inter_STD_prediction, "inter");
}

INSTANTIATE_TEST_SUITE_P(Shapes, StdPredictors, ::testing::ValuesIn(textbook_rasters::Shapes({{64, 64, 4, false}})),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param); });

// Only a best correlation above 0.5 and up to 0.95 tells the two thresholds apart.
TEST(StdPredictors, CasesUseTheReferenceOnlyAboveItsThreshold) {
    textbook_rasters::ExpectTheThresholdMatters<TextbookStd>(0.95);
}

}  // namespace
