// End-to-end runs of the built caliccode: mirror-paired directions and their
// lines, |p| wide residual images, the bpp figure, the shorter INTRA rasters,
// and residuals equal to a plain reading of the CALIC rules (one context
// table kept across the projections in intra mode, emptied after each one in
// inter mode).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/programs/coder_runs.hpp"
#include "tests/single/textbook_calic.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace coder_runs;
using testing_support::WorkDir;

const Coder kCaliccode{"caliccode", single::DirectionSet::Paired, true};

class CaliccodeShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(CaliccodeShapes, WritesTheResidualsOfTheCalicRules) {
    const Shape s = GetParam();
    const std::vector<int> pixels = testing_support::SmoothImage(s.P, s.Q);
    ForBothTypes(kCaliccode, s, pixels, [&](int type, const CodedRun& coded, const WorkDir&) {
        const textbook_rasters::Projected pr =
            textbook_rasters::Project(pixels, s.P, s.Q, s.N, single::DirectionSet::Paired);
        textbook_rasters::TextbookCalic calic(pr);
        const std::vector<int> expected = type == 0 ? calic.intra(s.Q + s.N - 3) : calic.inter(s.Q + s.N - 1);
        for (int i = 0; i < s.N; ++i) {
            const std::vector<long>& file = coded.residuals[i].samples;
            for (std::size_t c = 0; c < file.size(); ++c)
                ASSERT_EQ(file[c] - 128, expected[i * pr.maxBins + c]) << "type " << type << ", projection " << i << ", cell " << c;
        }
    });
}

// Odd and even N, the smallest N, one image column, the largest N.
INSTANTIATE_TEST_SUITE_P(Shapes, CaliccodeShapes,
                         ::testing::Values(Shape{16, 16, 3}, Shape{16, 16, 4}, Shape{23, 7, 5}, Shape{9, 30, 6},
                                           Shape{1, 12, 4}, Shape{5, 4, 3}, Shape{8, 8, 7}, Shape{64, 64, 4}),
                         [](const auto& info) {
                             const Shape& s = info.param;
                             return "P" + std::to_string(s.P) + "_Q" + std::to_string(s.Q) + "_N" + std::to_string(s.N);
                         });

struct DirectionLines {
    int P, Q, N;
    const char* lines;
};

class CaliccodeDirections : public ::testing::TestWithParam<DirectionLines> {};

// The direction lines come first, before the reader's lines.
TEST_P(CaliccodeDirections, PrintsEveryDirectionFirst) {
    const DirectionLines d = GetParam();
    WorkDir dir;
    const CodedRun coded = RunCoder(dir, kCaliccode, {d.P, d.Q, d.N}, 0, testing_support::NoiseImage(d.P, d.Q, 2));
    ASSERT_EQ(coded.run.status, 0) << coded.run.output;
    EXPECT_EQ(coded.run.output.rfind(d.lines, 0), 0u) << coded.run.output;
    EXPECT_EQ(coded.run.output.substr(std::string(d.lines).size()).rfind("FILE in.pgm opened OK.", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CaliccodeDirections,
    ::testing::Values(
        DirectionLines{512, 9, 8,
                       "proj  0 is (   86,    1).\nproj  1 is (  -86,    1).\nproj  2 is (   87,    1).\n"
                       "proj  3 is (  -87,    1).\nproj  4 is (   88,    1).\nproj  5 is (  -88,    1).\n"
                       "proj  6 is (   89,    1).\nproj  7 is (  -89,    1).\n"},
        DirectionLines{512, 9, 7,
                       "proj  0 is (  103,    1).\nproj  1 is ( -103,    1).\nproj  2 is (  104,    1).\n"
                       "proj  3 is ( -104,    1).\nproj  4 is (  105,    1).\nproj  5 is ( -105,    1).\n"
                       "proj  6 is (  106,    1).\n"},
        DirectionLines{10, 5, 3, "proj  0 is (   10,    1).\nproj  1 is (  -10,    1).\nproj  2 is (   11,    1).\n"}));

// The INTRA predictor stops two rows short: the slot's tail after it keeps
// its mark (-1, written 127), where inter coding clears it (written 128).
TEST(Caliccode, IntraLeavesTheLastTwoRowsOfTheTailUntouched) {
    const Shape s{16, 16, 3};  // p = 16, -16, 17: projection 0 fills exactly Q rows
    const long maxBins = (s.Q - 1L) * 17 + s.P;
    for (int type : {0, 1}) {
        WorkDir dir;
        const CodedRun coded = RunCoder(dir, kCaliccode, s, type, testing_support::SmoothImage(s.P, s.Q));
        ASSERT_EQ(coded.run.status, 0) << coded.run.output;
        const std::vector<long>& file = coded.residuals[0].samples;
        for (long c = 16L * s.Q; c < maxBins; ++c) EXPECT_EQ(file[c], type == 0 ? 127 : 128) << type << ", " << c;
    }
}

// The last projection shows the table: intra mode carries it over from the
// projections before, inter mode codes it from an empty one. The opposite
// handling would code it differently.
TEST(Caliccode, KeepsTheContextTableIntraAndEmptiesItInter) {
    const Shape s{64, 64, 4};
    const std::vector<int> pixels = testing_support::SmoothImage(s.P, s.Q);
    const textbook_rasters::Projected pr = textbook_rasters::Project(pixels, s.P, s.Q, s.N, single::DirectionSet::Paired);
    for (int type : {0, 1}) {
        const int rows = type == 0 ? s.Q + s.N - 3 : s.Q + s.N - 1;
        textbook_rasters::TextbookCalic right(pr), opposite(pr, {.clearIntraTable = true, .clearInterTable = false});
        const std::vector<int> expected = type == 0 ? right.intra(rows) : right.inter(rows);
        const std::vector<int> other = type == 0 ? opposite.intra(rows) : opposite.inter(rows);
        WorkDir dir;
        const CodedRun coded = RunCoder(dir, kCaliccode, s, type, pixels);
        ASSERT_EQ(coded.run.status, 0);
        const std::vector<long>& last = coded.residuals[s.N - 1].samples;
        long differences = 0;
        for (std::size_t c = 0; c < last.size(); ++c) {
            const long cell = (s.N - 1) * pr.maxBins + c;
            ASSERT_EQ(last[c] - 128, expected[cell]) << type << ", " << c;
            differences += expected[cell] != other[cell];
        }
        EXPECT_GT(differences, 0) << type;
    }
}

TEST(Caliccode, RefusesFewerThanThreeProjections) {
    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 8, 8, testing_support::SmoothImage(8, 8));
    const RunResult run = testing_support::RunProgram("caliccode", {"8", "8", "in.pgm", "2", "0"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: number of projections N = 2 is outside the allowed range 3 to Q - 1 = 7.\n");
    const RunResult low = testing_support::RunProgram("caliccode", {"8", "3", "in.pgm", "3", "1"}, dir.path());
    EXPECT_EQ(low.status, 1);
    EXPECT_EQ(low.output.rfind("ERROR: an image of height Q = 3 is too low", 0), 0u) << low.output;
    EXPECT_FALSE(testing_support::FileExists(dir / "output/image.pgm"));
}

}  // namespace
