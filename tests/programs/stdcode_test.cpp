// End-to-end runs of the built stdcode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/programs/coder_runs.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace coder_runs;
using testing_support::WorkDir;

const Coder kStdcode{"stdcode", single::DirectionSet::Consecutive, false};

class StdcodeShapes : public ::testing::TestWithParam<Shape> {};

// The first bin, pixel (0, 0) alone, is predicted 128 N in every intra
// projection, and only in the last inter one.
TEST_P(StdcodeShapes, PredictsTheFirstBinFromTheMiddleOfTheBinRange) {
    const Shape s = GetParam();
    const std::vector<int> pixels = testing_support::SmoothImage(s.P, s.Q);
    ForBothTypes(kStdcode, s, pixels, [&](int type, const CodedRun& coded, const WorkDir&) {
        for (int i = 0; i < s.N; ++i) {
            if (type == 0 || i == s.N - 1) {
                EXPECT_EQ(coded.residuals[i].samples[0] - 128, pixels[0] - 128 * s.N) << i;
            } else {
                ExpectInterRowZeroCodedToNothing(coded, s, i);
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Shapes, StdcodeShapes,
                         ::testing::Values(Shape{16, 16, 4}, Shape{30, 9, 3}, Shape{9, 30, 5}, Shape{1, 12, 3},
                                           Shape{8, 8, 7}, Shape{5, 2, 1}, Shape{64, 64, 4}),
                         [](const auto& info) { return ShapeName(info.param); });

// Columns 0 to 4 hold v and the rest 0: along (5, 1) every bin of image rows
// 0 to Q - 1 sums to v, one run across all row ends.
TEST(Stdcode, LeavesNothingAfterTheFirstBinOfARun) {
    std::vector<int> pixels(9 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) pixels[y * 9 + x] = x <= 4 ? 40 : 0;
    WorkDir dir;
    const CodedRun coded = RunCoder(dir, kStdcode, {9, 8, 2}, 0, pixels);
    ASSERT_EQ(coded.run.status, 0) << coded.run.output;
    ASSERT_EQ(coded.p[0], 5);
    const std::vector<long>& file = coded.residuals[0].samples;
    EXPECT_EQ(file[0] - 128, 40 - 256);
    for (int c = 1; c < 5 * 8; ++c) EXPECT_EQ(file[c], 128) << c;
    EXPECT_EQ(file[5 * 8] - 128, 0 - 40) << "the run ends with the bins past image row Q - 1";
}

}  // namespace
