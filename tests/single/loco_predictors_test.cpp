// The LOCO projection predictors of lococode and lococode2 against a plain
// reading of their rules: windows and reference cells are taken from an
// untouched copy of the projections, cells outside the buffer reading 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/predict/loco_context.hpp"
#include "lib/predict/loco_gap.hpp"
#include "single/loco_predictors.hpp"
#include "tests/single/predictor_cases.hpp"

namespace {

using textbook_rasters::Projected;

// Works out the expected LOCO cells for both coders, which differ here only in whether finish
// applies the bias correction. Inter mode predicts each projection but the last from the next one
// and codes the last by the intra rule. The correction table is the state shared between cells, so
// cells must be visited in coding order and the table must be empty when a raster starts.
class TextbookLoco {
public:
    TextbookLoco(const Projected& pr, bool corrects) : t_(pr), corrects_(corrects) { clearTable(); }

    std::vector<int> intra(int rows) {
        for (int i = 0; i < t_.projections(); ++i) intraRaster(i, rows);
        return t_.out();
    }

    std::vector<int> inter(int rows) {
        const int N = t_.projections();
        // The bar rises with the number of projections: 0.5 for N = 2, 0.75 for N = 4 and 0.875
        // for N = 8. The comparison below is strict, so a correlation equal to the bar leaves the
        // reference unused.
        const double threshold = (N - 1.0) / N;
        for (int r = 0; r + 1 < N; ++r) {
            const int n = t_.n(r);
            t_.forEachCell(r, rows, 3, [&](int j, int k, long index) {
                const int W = t_.w(2 * n + k - 1), Nv = t_.w(n + k), NW = t_.w(n + k - 1), NE = t_.w(n + k + 1);
                int base;
                if (j == 0) {
                    // Row 0 takes the reference cell of the same column without any search, since
                    // there is no row above to correlate.
                    base = t_.ref(r, 0, k);
                } else {
                    int nb[13];
                    t_.windowRecord(n, k, nb);
                    const textbook_rasters::Shift s = t_.search(r, j, k, nb);
                    // Counts the cells that a fixed threshold of 0.5 would predict differently.
                    // With N = 2 the two bounds meet and nothing is counted.
                    if (s.best > 0.5 && s.best <= threshold) ++middling_;
                    const long t = k - s.shift;
                    base = predict_LOCO(W, Nv, NW);
                    if (s.best > threshold) {
                        // Adds the error LOCO makes at the matched reference cell: a base of 100,
                        // a reference cell of 90 and its prediction of 85 give 105.
                        base += t_.ref(r, j, t) -
                                predict_LOCO(t_.ref(r, j, t - 1), t_.ref(r, j - 1, t), t_.ref(r, j - 1, t - 1));
                    }
                }
                t_.storeInter(r, index, finish(base, W, Nv, NW, NE, t_.orig(index)));
            });
            // Cleared after each raster, including the last one before intraRaster, so no
            // correction carries over to another projection.
            clearTable();
        }
        intraRaster(N - 1, rows);
        return t_.out();
    }

    // Cells whose best correlation passed 0.5 but not (N - 1) / N.
    int middling() const { return middling_; }

private:
    void clearTable() { table_.assign(1024, BiasCorrection{0, 0, 0}); }

    // Without correction the base goes back unclamped. With it, the base is clamped first, because
    // the difference handed to residual_LOCO is taken from the clamped value, and the corrected
    // sum is clamped again.
    int finish(int base, int W, int N, int NW, int NE, int cell) {
        if (!corrects_) return base;
        const int x = t_.Clamp(base);
        return t_.Clamp(x + loco_corrected::residual_LOCO(W, N, NW, NE, cell - x, table_.data()));
    }

    void intraRaster(int i, int rows) {
        const int n = t_.n(i);
        t_.forEachCell(i, rows, 2, [&](int j, int k, long index) {
            // This window has two rows, so the current one starts at n, not 2 * n as in inter. The
            // index runs on across row ends: with n = 5, NE at k = 4 is w(5), the current row's
            // first cell.
            const int W = t_.w(n + k - 1), N = t_.w(k), NW = t_.w(k - 1), NE = t_.w(k + 1);
            // The first cell has no neighbour and starts from 128, the rest of row 0 uses the left
            // cell, and column 0 uses the cell above.
            const int base = j == 0 ? (k == 0 ? 128 : W) : (k == 0 ? N : predict_LOCO(W, N, NW));
            t_.outCell(index) = t_.orig(index) - finish(base, W, N, NW, NE, t_.orig(index));
        });
        clearTable();
    }

    textbook_rasters::Rasters t_;
    bool corrects_;
    std::vector<BiasCorrection> table_;
    int middling_ = 0;
};

struct Case {
    textbook_rasters::Case shape;
    bool middling;  // the case has correlations between 0.5 and (N - 1) / N
};

class LocoPredictors : public ::testing::TestWithParam<Case> {};

TEST_P(LocoPredictors, MatchTheTextbookRules) {
    const textbook_rasters::Case c = GetParam().shape;
    const int rows = c.Q + c.N - 1;
    using Predictor = void (*)(int*, const ProjParam*, int, int, long);
    struct Form {
        const char* name;
        bool corrects;
        Predictor intra, inter;
    };
    const Form forms[] = {{"lococode", true, lococode::intra_LOCO_prediction, lococode::inter_LOCO_prediction},
                          {"lococode2", false, lococode2::intra_LOCO_prediction, lococode2::inter_LOCO_prediction}};
    for (const Form& f : forms) {
        const Projected pr = textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive);
        textbook_rasters::ExpectTextbookCells(
            pr, rows, [&](const Projected& p, int r) { return TextbookLoco(p, f.corrects).intra(r); }, f.intra,
            std::string(f.name) + " intra");
        textbook_rasters::ExpectTextbookCells(
            pr, rows,
            [&](const Projected& p, int r) {
                TextbookLoco coder(p, f.corrects);
                const std::vector<int> expected = coder.inter(r);
                // Guards against a case that would pass without ever telling the two thresholds
                // apart. A false flag only skips this check; it does not claim that there are no
                // such cells.
                if (GetParam().middling) {
                    EXPECT_GT(coder.middling(), 0) << "the case does not reach the threshold";
                }
                return expected;
            },
            f.inter, std::string(f.name) + " inter");
    }
}

// Small images with the largest N cut every raster but the first at the end
// of its slot; N = 1 has no inter projection at all.
INSTANTIATE_TEST_SUITE_P(Shapes, LocoPredictors,
                         ::testing::Values(Case{{16, 16, 4, false}, true}, Case{{16, 16, 4, true}, true},
                                           Case{{23, 7, 3, true}, true}, Case{{6, 20, 5, false}, false},
                                           Case{{1, 10, 4, true}, false}, Case{{8, 8, 7, true}, false},
                                           Case{{12, 6, 5, false}, false}, Case{{3, 3, 2, true}, false},
                                           Case{{40, 30, 8, false}, true}, Case{{9, 5, 1, true}, false},
                                           Case{{8, 40, 4, false}, false}),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param.shape); });

}  // namespace
