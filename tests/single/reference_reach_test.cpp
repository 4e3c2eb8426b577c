// INTER's inverse where the reference of projection i reads back into
// projection i's own slot (columns before 0 in its first rows) and the slot
// ends in bins (consecutive directions with Q = N + 1): the decoder reads
// those cells as the coder held them, the bins as projected (sent beside the
// window rows) until the coder codes them, never the file's residuals of
// cells it has not rebuilt. Such an image decodes, and a damaged residual
// there, which a decoder reading the file's cells would have fed to the
// reference's prediction, is refused with one line when its bin is rebuilt.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "single/gap_predictors.hpp"
#include "tests/single/predictor_cases.hpp"
#include "tests/support/support.hpp"

namespace {

using textbook_rasters::Projected;

struct Layout {
    int P, Q, N;
};

// The file's buffer of gapcode INTER: the residuals over the bins, the cells
// past them as projected.
std::vector<int> CodedCells(const Projected& pr, int rows) {
    std::vector<int> residuals = pr.cells;
    inter_GAP_prediction(residuals.data(), pr.params.data(), pr.N, rows, pr.maxBins);
    std::vector<int> coded = pr.cells;
    for (int i = 0; i < pr.N; ++i)
        std::copy_n(residuals.data() + i * pr.maxBins, pr.params[i].bins, coded.data() + i * pr.maxBins);
    return coded;
}

bool BinsMatch(const Projected& pr, const std::vector<int>& cells) {
    for (int i = 0; i < pr.N; ++i)
        for (long b = 0; b < pr.params[i].bins; ++b)
            if (cells[i * pr.maxBins + b] != pr.cells[i * pr.maxBins + b]) return false;
    return true;
}

TEST(ReferenceReach, OwnSlotEndDecodesAndADamagedResidualThereIsRefused) {
    const single::RuleInverse inverse = GAP_inverse();
    for (const Layout l : {Layout{30, 3, 2}, Layout{40, 4, 3}, Layout{64, 6, 5}}) {
        SCOPED_TRACE(std::to_string(l.P) + "x" + std::to_string(l.Q) + " N = " + std::to_string(l.N));
        Projected pr = textbook_rasters::Project(testing_support::SmoothImage(l.P, l.Q), l.P, l.Q, l.N,
                                                 single::DirectionSet::Consecutive);
        const int rows = l.Q + l.N - 1;
        const single::ProjectionBuffer projected(pr.cells.data(), pr.params.data(), l.N, rows, pr.maxBins);
        const std::vector<int> side = inverse.interLeftovers(projected, l.P);
        std::vector<int> coded = CodedCells(pr, rows);
        std::vector<int> rebuilt = coded;
        inverse.inter(single::ProjectionBuffer(rebuilt.data(), pr.params.data(), l.N, rows, pr.maxBins), l.P, side);
        EXPECT_TRUE(BinsMatch(pr, rebuilt));
        // Damage at the end of slot N - 2, the last bins the reference reads.
        const long at = (l.N - 2) * pr.maxBins + pr.params[l.N - 2].bins - 1;
        for (const int residual : {INT_MAX, INT_MIN}) {
            std::vector<int> damaged = coded;
            damaged[at] = residual;
            const std::string message = testing_support::FatalMessage([&] {
                inverse.inter(single::ProjectionBuffer(damaged.data(), pr.params.data(), l.N, rows, pr.maxBins), l.P,
                              side);
            });
            EXPECT_EQ(message.rfind("ERROR: the file is damaged: ", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        }
    }
}

}  // namespace
