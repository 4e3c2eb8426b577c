// CALIC projection predictors against a plain reading of the coding rules, on
// caliccode's mirror-paired directions. With an even N the raster of
// projection N - 2 always runs past its slot and is cut there.
#include <gtest/gtest.h>

#include <vector>

#include "single/calic_predictors.hpp"
#include "tests/single/predictor_cases.hpp"
#include "tests/single/textbook_calic.hpp"

namespace {

using textbook_rasters::TextbookCalic;
using textbook_rasters::Case;

textbook_rasters::Projected ProjectCase(const Case& c) { return textbook_rasters::ProjectCase(c, single::DirectionSet::Paired); }

class CalicPredictors : public ::testing::TestWithParam<Case> {};

// caliccode's own row counts: Q + N - 3 in intra mode, Q + N - 1 in inter mode.
TEST_P(CalicPredictors, MatchTheTextbookRules) {
    const Case c = GetParam();
    const textbook_rasters::Projected pr = ProjectCase(c);
    textbook_rasters::ExpectTextbookCells(
        pr, c.Q + c.N - 3, [](const auto& p, int r) { return TextbookCalic(p).intra(r); }, intra_CALIC_prediction,
        "intra");
    textbook_rasters::ExpectTextbookCells(
        pr, c.Q + c.N - 1, [](const auto& p, int r) { return TextbookCalic(p).inter(r); }, inter_CALIC_prediction,
        "inter");
}

INSTANTIATE_TEST_SUITE_P(Shapes, CalicPredictors,
                         ::testing::Values(Case{16, 16, 3, false}, Case{16, 16, 4, false}, Case{16, 16, 4, true},
                                           Case{23, 7, 3, true}, Case{6, 20, 5, false}, Case{1, 10, 4, true},
                                           Case{8, 8, 7, true}, Case{12, 6, 5, false}, Case{40, 30, 8, false},
                                           Case{64, 64, 4, false}),
                         [](const auto& info) { return textbook_rasters::CaseName(info.param); });

// The cases above can tell the specified readings from near misses: a table
// emptied between intra projections, gapcode's threshold of 0.5, a reference
// that is never used.
TEST(CalicPredictors, CasesDistinguishTheTableAndTheThreshold) {
    const Case c{64, 64, 4, false};
    textbook_rasters::Projected pr = ProjectCase(c);
    EXPECT_NE(TextbookCalic(pr).intra(c.Q + c.N - 3), TextbookCalic(pr, {.clearIntraTable = true}).intra(c.Q + c.N - 3));
    EXPECT_NE(TextbookCalic(pr).inter(c.Q + c.N - 1), TextbookCalic(pr, {.threshold = 0.5}).inter(c.Q + c.N - 1));
    TextbookCalic used(pr);
    used.inter(c.Q + c.N - 1);
    EXPECT_GT(used.referenceUses(), 0);
}

}  // namespace
