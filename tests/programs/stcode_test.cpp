// End-to-end runs of the built stcode: its scale line, its report without a
// timing line, its out-of-range lines, its first-bin rule, and the INTER
// arguments it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "single/st_predictors.hpp"
#include "tests/programs/coder_runs.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace coder_runs;
using testing_support::WorkDir;

const Coder kStcode{"stcode", single::DirectionSet::Consecutive, false};

// The largest number of pixels that meet in one bin.
int LargestBinCount(const Shape& s) {
    const Projection ones = Project(std::vector<int>(static_cast<std::size_t>(s.P) * s.Q, 1), s);
    int largest = 0;
    for (int i = 0; i < s.N; ++i)
        for (long b = 0; b < ones.params[i].bins; ++b) largest = std::max(largest, ones.cells[i * ones.maxBins + b]);
    return largest;
}

class StcodeShapes : public ::testing::TestWithParam<Shape> {};

// The scale line comes first and never exceeds N; the report has no timing
// line and is followed by one out-of-range line per projection, counting the
// slot's values beyond -127 ... 127 (the cells of a slot past its raster keep
// the tail -1, so the files show all that counts).
TEST_P(StcodeShapes, PrintsScaleReportAndOutOfRangeCounts) {
    const Shape s = GetParam();
    const std::vector<int> pixels = testing_support::NoiseImage(s.P, s.Q, 2);
    const int rows = s.Q + s.N - 1;
    const long maxBins = (s.Q - 1L) * ((s.P + s.N - 1) / s.N + s.N - 1) + s.P;
    const int scale = LargestBinCount(s);
    EXPECT_LE(scale, s.N);
    for (int type : {0, 1}) {
        WorkDir dir;
        const CodedRun coded = RunCoder(dir, kStcode, s, type, pixels);
        ASSERT_EQ(coded.run.status, 0) << coded.run.output;
        const std::string& out = coded.run.output;
        EXPECT_EQ(out.rfind("scale = " + std::to_string(scale) + "\nFILE in.pgm ", 0), 0u) << out;
        EXPECT_EQ(out.find("CPU time"), std::string::npos);
        EXPECT_EQ(out.find("User Time"), std::string::npos);

        const bool intra = type == 0;
        std::vector<long> all;
        double interBits = 0;
        std::string expectedLines;
        for (int i = 0; i < s.N; ++i) {
            const std::vector<long>& file = coded.residuals[i].samples;
            const int n = coded.p[i];
            ASSERT_EQ(file.size(), static_cast<std::size_t>(n) * rows);
            const long bins = (s.Q - 1L) * n + s.P;
            const std::vector<long> residuals(file.begin(), file.begin() + bins);
            std::vector<long> shifted;
            for (long v : residuals) shifted.push_back(v - 128);
            all.insert(all.end(), shifted.begin(), shifted.end());
            interBits += shifted.size() * EntropyOf(shifted);
            const long end = std::min<long>(file.size(), maxBins);
            const long outside =
                std::count_if(file.begin(), file.begin() + end, [](long v) { return v - 128 > 127 || v - 128 < -127; });
            char line[80];
            std::snprintf(line, sizeof line, "proj-%d has %4ld bin values outside -127 to 127.\n", i, outside);
            expectedLines += line;
        }
        ExpectReportedFigures(kStcode, out, intra, pixels, s.P, s.Q, intra ? all.size() * EntropyOf(all) : interBits);
        const auto report = out.find(intra ? "Intra-enc." : "Inter-enc.");
        ASSERT_NE(report, std::string::npos);
        EXPECT_EQ(out.substr(out.find('\n', report) + 1), expectedLines);
    }
}

// Shapes that stcode accepts in INTER mode.
INSTANTIATE_TEST_SUITE_P(Shapes, StcodeShapes,
                         ::testing::Values(Shape{16, 16, 2}, Shape{64, 64, 4}, Shape{17, 6, 3}, Shape{1, 9, 3},
                                           Shape{5, 2, 1}, Shape{40, 30, 4}),
                         [](const auto& info) { return ShapeName(info.param); });

TEST(Stcode, PrintsScaleEightFor512By512WithEightProjections) {
    WorkDir dir;
    const Shape s{512, 512, 8};
    const CodedRun coded = RunCoder(dir, kStcode, s, 0, testing_support::SmoothImage(s.P, s.Q));
    ASSERT_EQ(coded.run.status, 0) << coded.run.output;
    EXPECT_EQ(coded.run.output.rfind("scale = 8\n", 0), 0u);
    for (int i = 0; i < s.N; ++i) {
        EXPECT_EQ(coded.residuals[i].width, 64 + i);
        EXPECT_EQ(coded.residuals[i].height, 519);
    }
}

// INTRA: the first bin of every projection but the last keeps its value
// (prediction 0); the last projection's first bin is predicted 128.
TEST(Stcode, PredictsTheFirstBinZeroAndTheLastProjectionsFirstBin128) {
    WorkDir dir;
    const Shape s{24, 20, 5};
    const std::vector<int> pixels = testing_support::NoiseImage(s.P, s.Q, 6);
    const CodedRun coded = RunCoder(dir, kStcode, s, 0, pixels);
    ASSERT_EQ(coded.run.status, 0) << coded.run.output;
    for (int i = 0; i < s.N; ++i)
        EXPECT_EQ(coded.residuals[i].samples[0], pixels[0] + (i < s.N - 1 ? 128 : 0)) << i;
}

// INTER codes the cascade's output with the intra rules, both given P.
TEST(Stcode, InterCodesTheCascadeThenTheIntraRules) {
    WorkDir dir;
    const Shape s{64, 40, 4};
    const std::vector<int> pixels = testing_support::SmoothImage(s.P, s.Q);
    Projection pr = Project(pixels, s);
    const int rows = s.Q + s.N - 1;
    stcode::inter_STcascade_prediction(pr.cells.data(), pr.params.data(), s.N, rows, pr.maxBins, s.P);
    stcode::intra_LOCO_prediction(pr.cells.data(), pr.params.data(), s.N, rows, pr.maxBins, s.P);
    const CodedRun coded = RunCoder(dir, kStcode, s, 1, pixels);
    ASSERT_EQ(coded.run.status, 0) << coded.run.output;
    for (int i = 0; i < s.N; ++i) {
        const long cells = static_cast<long>(coded.p[i]) * rows;
        for (long c = 0; c < cells; ++c)
            ASSERT_EQ(coded.residuals[i].samples[c] - 128, pr.cells[i * pr.maxBins + c]) << i << ", " << c;
    }
}

struct Refusal {
    const char* name;
    Shape shape;
    const char* message;
};

class StcodeRefusals : public ::testing::TestWithParam<Refusal> {};

// Refused in INTER mode before anything is allocated (no scale line, no
// image echoed); the same arguments code in INTRA mode.
TEST_P(StcodeRefusals, RefusesUndefinedCascadesInInterModeOnly) {
    const Refusal r = GetParam();
    const Shape s = r.shape;
    const std::vector<int> pixels = testing_support::SmoothImage(s.P, s.Q);
    {
        WorkDir dir;
        const CodedRun coded = RunCoder(dir, kStcode, s, 1, pixels);
        EXPECT_EQ(coded.run.status, 1);
        EXPECT_EQ(coded.run.output, r.message);
        EXPECT_FALSE(testing_support::FileExists(dir / "output/image.pgm"));
    }
    WorkDir dir;
    EXPECT_EQ(RunCoder(dir, kStcode, s, 0, pixels).run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StcodeRefusals,
    ::testing::Values(
        Refusal{"next_split_past_own",
                {256, 20, 8},
                "ERROR: stcode codes INTER only when P mod p_(i+1) <= P mod p_i (a remainder 0 counting as p) for "
                "every pair of neighbouring projections; P = 256, N = 8 gives 34 > 4 for the pair (4, 5). Use "
                "another N, or INTRA (0).\n"},
        Refusal{"raster_past_slot",
                {20, 4, 3},
                "ERROR: stcode codes INTER only when every raster of Q + N - 1 rows fits its slot, (N - 1)^2 + "
                "N*p_0 - P <= Q; P = 20, Q = 4, N = 3 gives 5. Use a smaller N, or INTRA (0).\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
