// End-to-end runs of the built ctxcode: its files hold the coded slots as the
// coders leave them (INTRA) or folded to grey levels (INTER), without offset,
// and its figures follow from the codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context/context_coder.hpp"
#include "tests/context/projected.hpp"
#include "tests/programs/coder_runs.hpp"
#include "tests/programs/refusals.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;
using refusals::Refusal;

// Only the report line check uses this. The false says the line carries no bits per pixel, so the
// parsed figure must stay at -1.
const coder_runs::Coder kCtxcode{"ctxcode", single::DirectionSet::Consecutive, false};

struct Shape {
    const char* name;
    int P, Q, N;
    bool noise;
};

// The slots as the run must leave them, coded in this process.
context_testing::Projected ExpectedSlots(const std::vector<int>& pixels, const Shape& s, bool intra,
                                         std::string& printed) {
    // The coder replaces the cells in place, so the projections returned are already codes. What
    // it prints is captured, to be looked for word for word in the program's output.
    context_testing::Projected pr = context_testing::Project(pixels, s.P, s.Q, s.N);
    ::testing::internal::CaptureStdout();
    if (intra) {
        intra_CONTEXT_prediction(pr.cells.data(), pr.params.data(), s.N, pr.rows, pr.maxBins);
    } else {
        ctxcode::inter_CONTEXT_prediction(pr.cells.data(), pr.params.data(), s.N, pr.rows, pr.maxBins);
    }
    std::fflush(stdout);
    printed = ::testing::internal::GetCapturedStdout();
    return pr;
}

// Even codes centre on 128: 0 gives 128, -2 gives 127. Odd codes use the other branch, where v +
// 257 is even and the division exact: -257 gives 0 and 1 gives -129. Two codes can share a level,
// as 0 and -513 both give 128.
long Fold(long v) { return v % 2 == 0 ? v / 2 + 128 : -(v + 257) / 2; }

class CtxcodeShapes : public ::testing::TestWithParam<Shape> {};

// The program's files are compared cell by cell with the same coder run in this process, and its
// figures with the entropy of those codes.
TEST_P(CtxcodeShapes, WritesTheCodedSlotsAndReportsTheirEntropy) {
    const Shape s = GetParam();
    const std::vector<int> pixels = s.noise ? NoiseImage(s.P, s.Q, 9) : SmoothImage(s.P, s.Q);
    for (int type : {0, 1}) {
        const bool intra = type == 0;
        WorkDir dir;
        WritePgm(dir / "in.pgm", s.P, s.Q, pixels);
        const RunResult run = RunProgram(
            "ctxcode", {std::to_string(s.P), std::to_string(s.Q), "in.pgm", std::to_string(s.N), std::to_string(type)},
            dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        std::string printed;
        context_testing::Projected pr = ExpectedSlots(pixels, s, intra, printed);
        // The coder's outlier line comes during the timed call, before the timing line.
        const auto outliers = run.output.find(printed);
        ASSERT_NE(outliers, std::string::npos) << printed;
        EXPECT_LT(outliers, run.output.find("CPU time = "));

        std::vector<long> all;
        double interBits = 0;
        for (int i = 0; i < s.N; ++i) {
            const std::string file = coder_runs::ProjectionFile(intra, i);
            const PgmContents proj = ReadPgmText(dir / file);
            const int p = pr.params[i].p;
            EXPECT_EQ(proj.comment, "#./" + file);
            // The loop below reads p * rows samples, so a wrong size has to end the test here.
            ASSERT_EQ(proj.width, p);
            ASSERT_EQ(proj.height, pr.rows);
            const long start = i * pr.maxBins;
            // The fold covers slots 0 .. N-1: the last raster's cells in the
            // spare slot are written as coded.
            for (long c = 0; c < static_cast<long>(p) * pr.rows; ++c) {
                const long code = pr.cells[start + c];
                // The last raster can outgrow its slot. For 16 by 16 with N = 4 it has 7 * 19 =
                // 133 cells against 121 bins, so its last 12 cells start at 4 * maxBins and stay
                // unfolded.
                const bool folded = !intra && start + c < s.N * pr.maxBins;
                ASSERT_EQ(proj.samples[c], folded ? Fold(code) : code) << file << " cell " << c;
            }
            // Entropy is taken over the bins alone, without the raster's cells after them, and
            // over the codes before folding, since folding can merge different codes.
            std::vector<long> codes(pr.cells.begin() + start, pr.cells.begin() + start + pr.params[i].bins);
            all.insert(all.end(), codes.begin(), codes.end());
            interBits += codes.size() * coder_runs::EntropyOf(codes);
            // Row 0 holds image row 0 in projections i and i + 1: code 0, written 128.
            if (!intra && i + 1 < s.N && p < s.P) {
                for (int k = 0; k < p; ++k) EXPECT_EQ(proj.samples[k], 128) << i << ", " << k;
            }
        }
        coder_runs::ExpectReportedFigures(kCtxcode, run.output, intra, pixels, s.P, s.Q,
                                          intra ? all.size() * coder_runs::EntropyOf(all) : interBits);
    }
}

// largest_n has the highest N accepted for 8 by 8, as N = 8 is among the refusals below.
// one_projection has no projection i + 1, so its row 0 is not expected to be 128.
INSTANTIATE_TEST_SUITE_P(Shapes, CtxcodeShapes,
                         ::testing::Values(Shape{"square", 16, 16, 4, false}, Shape{"landscape", 30, 9, 3, true},
                                           Shape{"portrait", 9, 30, 5, false}, Shape{"column", 1, 12, 3, true},
                                           Shape{"largest_n", 8, 8, 7, true}, Shape{"one_projection", 10, 5, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// RunOtherType passes type 2. The absent outlier line shows that neither coder ran.
TEST(Ctxcode, OtherCompressionTypeWritesOnlyTheImage) {
    EXPECT_EQ(coder_runs::RunOtherType("ctxcode").output.find("outliers"), std::string::npos);
}

class CtxcodeRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CtxcodeRefusals, PrintsOneMessageAndFails) {
    const Refusal r = GetParam();
    WorkDir dir;
    WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
    refusals::ExpectLastLine(RunProgram("ctxcode", r.args, dir.path()), r);
    EXPECT_FALSE(FileExists(dir / "output/projINTRA-0.pgm"));
}

// In the rows about arguments, those before the bad one are valid, so the message has to name that
// one. The last row has good arguments and fails only on opening the file.
INSTANTIATE_TEST_SUITE_P(
    Errors, CtxcodeRefusals,
    ::testing::Values(Refusal{"no_arguments", {}, "ERROR: could not read in image width, P.\n"},
                      Refusal{"n_letters", {"8", "8", "in.pgm", "n", "0"}, "ERROR: could not read in nunber of projections\n"},
                      Refusal{"type_missing", {"8", "8", "in.pgm", "3"},
                              "ERROR: could not read in compression type. INTER = 1, INTRA = 0\n"},
                      Refusal{"n_too_large", {"8", "8", "in.pgm", "8", "1"}, "ERROR: number of projections N = 8 is outside"},
                      Refusal{"unreadable", {"8", "8", "missing.pgm", "3", "0"}, "ERROR: missing.pgm: No such file or directory\n"}),
    refusals::RefusalName);

}  // namespace
