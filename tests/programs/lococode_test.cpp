// End-to-end runs of the built lococode and lococode2: the same LOCO rules,
// lococode with bias correction and clamped predictions, lococode2 without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/programs/coder_runs.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace coder_runs;
using testing_support::WorkDir;

const Coder kLococode{"lococode", single::DirectionSet::Consecutive, false};
const Coder kLococode2{"lococode2", single::DirectionSet::Consecutive, false};

struct Run {
    const Coder* coder;
    Shape shape;
};

std::string RunName(const Run& r) { return std::string(r.coder->name) + "_" + ShapeName(r.shape); }

class LocoRuns : public ::testing::TestWithParam<Run> {};

// Files and figures as for every coder; the first bin of every projection is
// coded against 128 alone (lococode's empty table gives a correction of 0 for
// it); in inter mode row 0 of the projections before the last is coded
// without error and the raster past their bins holds 0.
TEST_P(LocoRuns, CodeTheFirstBinsAndClearTheInterTails) {
    const Coder& coder = *GetParam().coder;
    const Shape s = GetParam().shape;
    const std::vector<int> pixels = testing_support::NoiseImage(s.P, s.Q, 21);
    const Projection pr = Project(pixels, s);
    const int rows = s.Q + s.N - 1;
    ForBothTypes(coder, s, pixels, [&](int type, const CodedRun& coded, const WorkDir&) {
        for (int i = 0; i < s.N; ++i) {
            const std::vector<long>& file = coded.residuals[i].samples;
            const int n = coded.p[i];
            if (type == 0 || i == s.N - 1) {
                EXPECT_EQ(file[0], pixels[0]) << "projection " << i << ", type " << type;
                continue;
            }
            ExpectInterRowZeroCodedToNothing(coded, s, i);
            const long end = std::min<long>(static_cast<long>(n) * rows, pr.maxBins);
            for (long b = pr.params[i].bins; b < end; ++b) EXPECT_EQ(file[b], 128) << i << ", tail " << b;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Shapes, LocoRuns,
                         ::testing::Values(Run{&kLococode, {16, 16, 4}}, Run{&kLococode, {30, 9, 3}},
                                           Run{&kLococode, {9, 30, 5}}, Run{&kLococode, {1, 12, 3}},
                                           Run{&kLococode, {8, 8, 7}}, Run{&kLococode, {5, 2, 1}},
                                           Run{&kLococode2, {16, 16, 4}}, Run{&kLococode2, {9, 30, 5}},
                                           Run{&kLococode2, {8, 8, 7}}, Run{&kLococode2, {5, 2, 1}}),
                         [](const auto& info) { return RunName(info.param); });

// A tail cell (-1) whose W, N and NW are tail cells too: lococode2 predicts
// it -1 and leaves 0; lococode clamps that prediction to 0 before its
// correction and to 0 ... 255 N after it, so it leaves -1 or less. At
// column 0 the bin above (a tail cell) is the base in both.
TEST(LocoTails, LococodeClampsWhereLococode2LeavesNothing) {
    const Shape s{8, 40, 4};
    const std::vector<int> pixels = testing_support::NoiseImage(s.P, s.Q, 4);
    const Projection pr = Project(pixels, s);
    const int rows = s.Q + s.N - 1;
    WorkDir dir1, dir2;
    const CodedRun with = RunCoder(dir1, kLococode, s, 0, pixels);
    const CodedRun without = RunCoder(dir2, kLococode2, s, 0, pixels);
    ASSERT_EQ(with.run.status, 0) << with.run.output;
    ASSERT_EQ(without.run.status, 0) << without.run.output;
    int tailCells = 0;
    for (int i = 0; i + 1 < s.N; ++i) {
        const long n = pr.params[i].p, bins = pr.params[i].bins;
        const long end = std::min(n * rows, pr.maxBins);
        for (long x = bins + n + 1; x < end; ++x) {
            ++tailCells;
            EXPECT_EQ(without.residuals[i].samples[x] - 128, 0) << i << ", " << x;
            EXPECT_LE(with.residuals[i].samples[x] - 128, -1) << i << ", " << x;
        }
    }
    EXPECT_GT(tailCells, 0);
}

// Without the correction the base prediction shows: at row 1, column 0 it is
// the bin just above, in every projection intra and in the last one inter.
TEST(Lococode2, PredictsRowOneColumnZeroByTheBinAbove) {
    const Shape s{20, 12, 4};
    const std::vector<int> pixels = testing_support::NoiseImage(s.P, s.Q, 8);
    const Projection pr = Project(pixels, s);
    for (int type : {0, 1}) {
        WorkDir dir;
        const CodedRun coded = RunCoder(dir, kLococode2, s, type, pixels);
        ASSERT_EQ(coded.run.status, 0) << coded.run.output;
        for (int i = type == 0 ? 0 : s.N - 1; i < s.N; ++i) {
            const long n = pr.params[i].p, slot = i * pr.maxBins;
            EXPECT_EQ(coded.residuals[i].samples[n] - 128, pr.cells[slot + n] - pr.cells[slot]) << i;
        }
    }
}

TEST(Lococode, RefusesNOutsideOneToQMinusOne) {
    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 8, 6, testing_support::SmoothImage(8, 6));
    for (const char* program : {"lococode", "lococode2"}) {
        for (const char* N : {"0", "6"}) {
            const RunResult run = testing_support::RunProgram(program, {"8", "6", "in.pgm", N, "1"}, dir.path());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "ERROR: number of projections N = " + std::string(N) +
                                      " is outside the allowed range 1 to Q - 1 = 5.\n");
        }
    }
}

}  // namespace
