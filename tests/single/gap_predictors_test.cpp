// GAP projection predictors against a plain reading of the coding rules: every
// window row and reference cell is taken from an untouched copy of the
// projections, with cells outside the buffer reading 0.
#include <gtest/gtest.h>

#include <vector>

#include "lib/predict/loco_gap.hpp"
#include "single/gap_predictors.hpp"
#include "tests/single/predictor_cases.hpp"

namespace {

using textbook_rasters::Case;
using textbook_rasters::Projected;

// Works out the expected GAP residuals one cell at a time, for comparison with what the predictors
// under test leave in the buffer. In both modes t_ supplies the neighbours and collects the
// results, and the tests build a new object for each run.
class TextbookGap {
public:
    explicit TextbookGap(const Projected& pr) : t_(pr) {}

    std::vector<int> intra(int rows) {
        for (int i = 0; i < t_.projections(); ++i) intraRaster(i, rows);
        return t_.out();
    }

    std::vector<int> inter(int rows) {
        t_.interRasters(rows, [&](int r, int j, int k, long, const int* nb, textbook_rasters::Shift s) {
            return interRule(r, j, k, nb, s);
        });
        // The last projection has no next one to refer to, so it is coded by the intra rule, after
        // the others.
        intraRaster(t_.projections() - 1, rows);
        return t_.out();
    }

private:
    // Window rows lie end to end: with n = 5 and k = 2, w(11) is the cell to the left, w(7) the
    // one above and w(6) the one above left. GAP's record needs two rows above, so rows 0 and 1
    // use simpler rules.
    int intraRule(int n, int j, int k) const {
        if (j == 0) return k == 0 ? 128 : t_.w(2 * n + k - 1);
        if (j == 1) return predict_LOCO(t_.w(2 * n + k - 1), t_.w(n + k), t_.w(n + k - 1));
        int nb[13];
        t_.windowRecord(n, k, nb);
        return predict_GAP(nb);
    }

    void intraRaster(int i, int rows) {
        const int n = t_.n(i);
        t_.forEachCell(i, rows, 3, [&](int j, int k, long index) {
            t_.outCell(index) = t_.orig(index) - t_.Clamp(intraRule(n, j, k));
        });
    }

    int interRule(int r, int j, int k, const int* nb, textbook_rasters::Shift s) const {
        int cand[13];
        const long t = k - s.shift;
        if (j == 1) {
            const int own = predict_LOCO(nb[1], nb[5], nb[6]);
            return s.best > 0.5
                       ? own + t_.ref(r, 1, t) - predict_LOCO(t_.ref(r, 1, t - 1), t_.ref(r, 0, t), t_.ref(r, 0, t - 1))
                       : own;
        }
        if (s.best <= 0.5) return predict_GAP(nb);
        t_.refRecord(r, j, t, cand);
        // The reference's own prediction error corrects this one: a prediction of 100, a reference
        // cell of 90 and its prediction of 85 give 105. A correlation of exactly 0.5 never gets
        // here.
        return predict_GAP(nb) + t_.ref(r, j, t) - predict_GAP(cand);
    }

    textbook_rasters::Rasters t_;
};

class GapPredictors : public ::testing::TestWithParam<Case> {};

TEST_P(GapPredictors, MatchTheTextbookRules) {
    const Case c = GetParam();
    const Projected pr = textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive, 11);
    const int rows = c.Q + c.N - 1;
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const auto& p, int r) { return TextbookGap(p).intra(r); }, intra_GAP_prediction, "intra");
    textbook_rasters::ExpectTextbookCells(
        pr, rows, [](const auto& p, int r) { return TextbookGap(p).inter(r); }, inter_GAP_prediction, "inter");
}

// A cut raster leaves the next projection's bins to that projection.
INSTANTIATE_TEST_SUITE_P(Shapes, GapPredictors, ::testing::ValuesIn(textbook_rasters::Shapes()),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param); });

}  // namespace
