#pragma once
// What the tests of the predictor families share besides the textbook
// rasters: the image shapes every family is checked on, a predictor's cells
// against its textbook reading, and the check that a case reaches the
// reference's threshold.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/single/textbook_rasters.hpp"

namespace textbook_rasters {

// The shapes of every family, then the family's own: small images with the
// largest N make every raster but the first run past its slot.
inline std::vector<Case> Shapes(std::initializer_list<Case> own = {}) {
    std::vector<Case> shapes = {{16, 16, 4, false}, {16, 16, 4, true}, {23, 7, 3, true},
                                {6, 20, 5, false},  {1, 10, 4, true},  {8, 8, 7, true},
                                {12, 6, 5, false},  {3, 3, 2, true},   {40, 30, 8, false}};
    shapes.insert(shapes.end(), own);
    return shapes;
}

// Runs `predict` (the predictors' form: cells, params, N, rows, maxBins) on a
// copy of `projected` and expects the cells that `textbook(projections, rows)`
// gives for the same projections.
template <typename Textbook, typename Predict>
void ExpectTextbookCells(const Projected& projected, int rows, Textbook textbook, Predict predict,
                         const std::string& what) {
    Projected pr = projected;
    const std::vector<int> expected = textbook(pr, rows);
    predict(pr.cells.data(), pr.params.data(), pr.N, rows, pr.maxBins);
    EXPECT_EQ(pr.cells, expected) << what;
}

// A smooth 64 by 64 image with N = 4 uses the reference in inter mode, and a
// textbook coder with the threshold `other` codes it differently.
template <typename Textbook>
void ExpectTheThresholdMatters(double other) {
    const Case c{64, 64, 4, false};
    const Projected pr = ProjectCase(c, single::DirectionSet::Consecutive);
    Textbook used(pr);
    const std::vector<int> right = used.inter(c.Q + c.N - 1);
    EXPECT_GT(used.referenceUses(), 0);
    EXPECT_NE(right, Textbook(pr, other).inter(c.Q + c.N - 1));
}

}  // namespace textbook_rasters
