// CALIC projection predictors against a plain reading of the coding rules, on
// caliccode's mirror-paired directions. With an even N the raster of
// projection N - 2 always runs past its slot and is cut there.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "single/calic_predictors.hpp"
#include "single/value_choices.hpp"
#include "tests/support/support.hpp"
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

// INTER's inverse rebuilds every bin from the residuals, the side cells and
// the choices the recording decoder found, on rasters whose bins are an
// image's scaled up towards the largest values a bin may hold, plus noise
// (large errors, whose sums the 16-bit contexts wrap), and on even N (the
// last mirror pair fills its slots: the reference reads bins of the
// projection's own slot end as projected).
TEST(CalicInverse, InterRebuildsLargeBinsWithTheChoicesItRecorded) {
    std::mt19937 random(3);
    for (const Case c : {Case{40, 30, 4, true}, Case{33, 40, 3, false}, Case{64, 64, 6, false}, Case{20, 24, 8, true}}) {
        for (int scale : {1, 9, 40}) {
            SCOPED_TRACE(textbook_rasters::CaseName(c) + " scale " + std::to_string(scale));
            textbook_rasters::Projected pr = ProjectCase(c);
            const int rows = c.Q + c.N - 1;
            const single::ProjectionBuffer projected(pr.cells.data(), pr.params.data(), c.N, rows, pr.maxBins);
            std::uniform_int_distribution<int> noise(0, 3 * scale);
            for (int i = 0; i < c.N; ++i) {
                for (long b = 0; b < pr.params[i].bins; ++b) {
                    int& cell = pr.cells[i * pr.maxBins + b];
                    cell = std::min<long>(255L * rows, static_cast<long>(cell) * scale + noise(random));
                }
            }
            const single::RuleInverse inverse = CALIC_inverse();
            const std::vector<int> side = inverse.interLeftovers(projected, c.P);
            std::vector<int> residuals = pr.cells;
            inter_CALIC_prediction(residuals.data(), pr.params.data(), c.N, rows, pr.maxBins);
            std::vector<int> coded = pr.cells;  // the file's: residuals over the bins
            for (int i = 0; i < c.N; ++i)
                std::copy_n(residuals.data() + i * pr.maxBins, pr.params[i].bins, coded.data() + i * pr.maxBins);
            const single::ProjectionBuffer file(coded.data(), pr.params.data(), c.N, rows, pr.maxBins);
            std::vector<int> sideAndChoices = side;
            {
                std::vector<int> copy = coded;
                const std::vector<int> found = inverse.interChoices(
                    single::ProjectionBuffer(copy.data(), pr.params.data(), c.N, rows, pr.maxBins), c.P, side, projected);
                sideAndChoices.insert(sideAndChoices.end(), found.begin(), found.end());
            }
            inverse.inter(file, c.P, sideAndChoices);
            for (int i = 0; i < c.N; ++i)
                for (long b = 0; b < pr.params[i].bins; ++b)
                    ASSERT_EQ(coded[i * pr.maxBins + b], pr.cells[i * pr.maxBins + b]) << "projection " << i << " bin " << b;
        }
    }
}

// Where the context's sum wraps between two values, a residual leaves both
// open: count 1 and sum 32000 wrap at X = 768, after which the second
// prediction falls by 2^15 and the clamp takes the other end. Both values
// leave residual 100 (100 - 0 and 865 - 765); without a wrap one value does.
TEST(CalicInverse, AWrappingContextLeavesTwoValuesOpenAndTheChoiceNamesOne) {
    std::vector<NarrowContext> table(kCalicContexts, NarrowContext{});
    table[5] = {32000, 1};
    const calic_in_place::CalicUpdate same{5, 0, 0.0};
    long found[kMostCalicValuesOpen];
    ASSERT_EQ(CalicValuesOpen(table.data(), same, same, 0, 100, 3, 2000, found), 2);
    EXPECT_EQ(found[0], 100);
    EXPECT_EQ(found[1], 865);
    table[5] = {0, 0};  // the second prediction is X itself: 2X - 500 = 100
    ASSERT_EQ(CalicValuesOpen(table.data(), same, same, 500, 100, 3, 2000, found), 1);
    EXPECT_EQ(found[0], 300);
    // Another context: the first update leaves the second prediction alone.
    const calic_in_place::CalicUpdate other{6, 0, 0.0};
    table[5] = {32000, 1};
    ASSERT_EQ(CalicValuesOpen(table.data(), same, other, 500, 100, 3, 2000, found), 1);

    // The encoder records which value a cell holds; the decoder reads it back.
    std::vector<int> cells = {0, 865, 0};
    const single::ProjectionBuffer truth(cells.data(), 1, 1);
    single::ValueChoices recording(truth);
    const long open[2] = {100, 865};
    EXPECT_EQ(recording.choose(open, 2, 1), 865);
    ASSERT_EQ(recording.recorded(), std::vector<int>{1});
    single::ValueChoices reading(recording.recorded().data(), recording.recorded().data() + 1);
    EXPECT_EQ(reading.choose(open, 2, 1), 865);
    EXPECT_NO_THROW(reading.checkAllRead());
    const std::string none = testing_support::FatalMessage([&] { reading.choose(open, 2, 1); });
    EXPECT_EQ(none, "ERROR: the file is damaged: its residuals leave more cells open than it names choices for.\n");
    const int wrong[1] = {2};
    single::ValueChoices outOfRange(wrong, wrong + 1);
    EXPECT_EQ(testing_support::FatalMessage([&] { outOfRange.choose(open, 2, 1); }),
              "ERROR: the file is damaged: it chooses value 2 of the 2 that a residual leaves open.\n");
}

}  // namespace
