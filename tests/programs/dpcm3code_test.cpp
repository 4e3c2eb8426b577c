// End-to-end runs of the built dpcm3code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/programs/coder_runs.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace coder_runs;
using testing_support::WorkDir;

const Coder kDpcm3code{"dpcm3code", single::DirectionSet::Consecutive, false};

class Dpcm3codeShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Dpcm3codeShapes, WritesEveryProjectionAndReportsItsEntropy) {
    const Shape s = GetParam();
    const std::vector<int> pixels = testing_support::SmoothImage(s.P, s.Q);
    ForBothTypes(kDpcm3code, s, pixels, [&](int type, const CodedRun& coded, const WorkDir&) {
        for (int i = 0; i < s.N; ++i) {
            if (type == 0) {
                EXPECT_EQ(coded.residuals[i].samples[0], pixels[0]) << "the first bin is pixel (0, 0), predicted 128";
            } else {
                ExpectInterRowZeroCodedToNothing(coded, s, i);
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Shapes, Dpcm3codeShapes,
                         ::testing::Values(Shape{16, 16, 4}, Shape{30, 9, 3}, Shape{9, 30, 5}, Shape{1, 12, 3},
                                           Shape{8, 8, 7}, Shape{5, 2, 1}, Shape{64, 64, 4}),
                         [](const auto& info) { return ShapeName(info.param); });

// An image whose columns 0 to 4 hold v and the rest 0, projected along
// (5, 1), gives v in every bin of image rows 0 to Q - 1: each bin of columns
// 0 to 3 meets one pixel of each kind. From row 2 on, columns 2 to 4 see a
// flat neighbourhood, which correlates with nothing.
std::vector<int> FlatProjectionImage(int v) {
    std::vector<int> pixels(9 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) pixels[y * 9 + x] = x <= 4 ? v : 0;
    return pixels;
}

class Dpcm3codeFlat : public ::testing::TestWithParam<int> {};

// (0.9 v + 0.9 v) - 0.8 v falls just below v: rounded to v in intra mode,
// cut to v - 1 in inter mode.
TEST_P(Dpcm3codeFlat, PredictsAFlatNeighbourhoodExactlyIntraAndOneLessInter) {
    const int v = GetParam();
    const Shape s{9, 8, 2};
    WorkDir intraDir, interDir;
    const CodedRun intra = RunCoder(intraDir, kDpcm3code, s, 0, FlatProjectionImage(v));
    const CodedRun inter = RunCoder(interDir, kDpcm3code, s, 1, FlatProjectionImage(v));
    ASSERT_EQ(intra.run.status, 0) << intra.run.output;
    ASSERT_EQ(inter.run.status, 0) << inter.run.output;
    ASSERT_EQ(intra.p[0], 5);
    const std::vector<long>& coded = intra.residuals[0].samples;
    EXPECT_EQ(coded[0], v - 128 + 128);
    for (int c = 1; c < 5 * 8; ++c) EXPECT_EQ(coded[c], 128) << "intra cell " << c;
    for (int j = 2; j < 8; ++j)
        for (int k = 2; k < 5; ++k) EXPECT_EQ(inter.residuals[0].samples[j * 5 + k], 1 + 128) << j << ", " << k;
}

INSTANTIATE_TEST_SUITE_P(Values, Dpcm3codeFlat, ::testing::Values(7, 14, 23, 28));

TEST(Dpcm3code, RefusesNOutsideOneToQMinusOne) {
    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 8, 6, testing_support::SmoothImage(8, 6));
    for (const char* N : {"0", "6"}) {
        const RunResult run = testing_support::RunProgram("dpcm3code", {"8", "6", "in.pgm", N, "1"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "ERROR: number of projections N = " + std::string(N) +
                                  " is outside the allowed range 1 to Q - 1 = 5.\n");
    }
}

}  // namespace
