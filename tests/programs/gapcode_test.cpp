// End-to-end runs of the built gapcode on images made by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "tests/support/support.hpp"

namespace {

using namespace testing_support;

struct Shape {
    const char* name;
    int P, Q, N;
};

std::string ProjectionFile(bool intra, int i) {
    return std::string("output/proj") + (intra ? "INTRA-" : "INTER-") + std::to_string(i) + ".pgm";
}

// Zeroth-order entropy of a run of values, straight from its definition.
double EntropyOf(const std::vector<long>& values) {
    std::map<long, long> counts;
    for (long v : values) ++counts[v];
    double h = 0;
    for (const auto& [v, c] : counts) {
        const double p = static_cast<double>(c) / values.size();
        h -= p * std::log2(p);
    }
    return h;
}

double ReportedRatio(const std::string& output, const char* label) {
    const auto at = output.find(label);
    if (at == std::string::npos) return -1;
    return std::stod(output.substr(at + std::string(label).size()));
}

class GapcodeShapes : public ::testing::TestWithParam<Shape> {};

// Every run writes the echoed image and N residual projections of p_i columns
// by Q + N - 1 rows, and its report line matches the entropy of those files.
TEST_P(GapcodeShapes, WritesEveryProjectionAndReportsItsEntropy) {
    const Shape s = GetParam();
    for (int type : {0, 1}) {
        WorkDir dir;
        const std::vector<int> pixels = SmoothImage(s.P, s.Q);
        WritePgm(dir / "in.pgm", s.P, s.Q, pixels);
        const RunResult run = RunProgram("gapcode", {std::to_string(s.P), std::to_string(s.Q), "in.pgm",
                                                     std::to_string(s.N), std::to_string(type)},
                                         dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        const PgmContents echo = ReadPgmText(dir / "output/image.pgm");
        EXPECT_EQ(echo.comment, "#./output/image.pgm");
        ASSERT_EQ(echo.samples.size(), pixels.size());
        for (std::size_t c = 0; c < pixels.size(); ++c) ASSERT_EQ(echo.samples[c], pixels[c]);

        const bool intra = type == 0;
        const int p0 = (s.P + s.N - 1) / s.N, rows = s.Q + s.N - 1;
        std::vector<long> all;
        double interBits = 0;
        for (int i = 0; i < s.N; ++i) {
            const PgmContents proj = ReadPgmText(dir / ProjectionFile(intra, i));
            EXPECT_EQ(proj.magic, "P2");
            EXPECT_EQ(proj.comment, "#./" + ProjectionFile(intra, i));
            EXPECT_EQ(proj.width, p0 + i);
            EXPECT_EQ(proj.height, rows);
            ASSERT_EQ(proj.samples.size(), static_cast<std::size_t>(proj.width) * rows);
            const long bins = (s.Q - 1L) * (p0 + i) + s.P;
            std::vector<long> residuals;
            for (long b = 0; b < bins; ++b) residuals.push_back(proj.samples[b] - 128);
            all.insert(all.end(), residuals.begin(), residuals.end());
            interBits += residuals.size() * EntropyOf(residuals);
            if (intra) {
                // The first bin holds pixel (0, 0) alone and is predicted 128.
                EXPECT_EQ(proj.samples[0], pixels[0]) << i;
            } else if (i < s.N - 1 && p0 + i < s.P) {
                // Row 0 holds image row 0 in both projections: nothing left to code.
                for (int k = 0; k < p0 + i; ++k) EXPECT_EQ(proj.samples[k], 128) << i << "," << k;
            }
        }
        const double imageBits = s.P * s.Q * EntropyOf(std::vector<long>(pixels.begin(), pixels.end()));
        const double coded = intra ? all.size() * EntropyOf(all) : interBits;
        const double reported =
            ReportedRatio(run.output, intra ? "Intra-enc. compression ratio = " : "Inter-enc. compression ratio = ");
        EXPECT_NEAR(reported, 100 * coded / imageBits, 0.006) << run.output;
        EXPECT_NE(run.output.find("CPU time = "), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, GapcodeShapes,
                         ::testing::Values(Shape{"square", 16, 16, 4}, Shape{"landscape", 30, 9, 3},
                                           Shape{"portrait", 9, 30, 5}, Shape{"column", 1, 12, 3},
                                           Shape{"largest_n", 8, 8, 7}, Shape{"two_rows", 5, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gapcode, OtherCompressionTypeWritesOnlyTheImage) {
    WorkDir dir;
    WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
    const RunResult run = RunProgram("gapcode", {"8", "8", "in.pgm", "3", "2"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(FileExists(dir / "output/image.pgm"));
    EXPECT_FALSE(FileExists(dir / "output/projINTRA-0.pgm"));
    EXPECT_FALSE(FileExists(dir / "output/projINTER-0.pgm"));
    EXPECT_EQ(run.output.find("compression ratio"), std::string::npos);
    EXPECT_NE(run.output.find("Entropy (in b.p.p.)"), std::string::npos);
}

TEST(Gapcode, ReadsBinaryAndCommentlessImages) {
    WorkDir dir;
    const std::vector<int> pixels = NoiseImage(12, 10, 3);
    WritePgm(dir / "in.pgm", 12, 10, pixels, true);
    ASSERT_EQ(RunProgram("gapcode", {"12", "10", "in.pgm", "4", "0"}, dir.path()).status, 0);
    const PgmContents echo = ReadPgmText(dir / "output/image.pgm");
    ASSERT_EQ(echo.samples.size(), pixels.size());
    for (std::size_t c = 0; c < pixels.size(); ++c) ASSERT_EQ(echo.samples[c], pixels[c]);
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // the start of the one line printed
};

class GapcodeRefusals : public ::testing::TestWithParam<Refusal> {};

// Every bad argument or input ends the run with one message and status 1.
TEST_P(GapcodeRefusals, PrintsOneMessageAndFails) {
    const Refusal r = GetParam();
    WorkDir dir;
    WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
    WritePgm(dir / "row.pgm", 8, 1, SmoothImage(8, 1));
    {
        std::FILE* f = std::fopen((dir / "bad.pgm").c_str(), "w");
        std::fputs("P2\n#x\nabc 8\n255\n1 2 3\n", f);
        std::fclose(f);
        f = std::fopen((dir / "short.pgm").c_str(), "w");
        std::fputs("P2\n#x\n8 8\n255\n1 2 3\n", f);
        std::fclose(f);
    }
    const RunResult run = RunProgram("gapcode", r.args, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    const auto at = run.output.find(r.message);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n', at), run.output.size() - 1) << "message is the last line: " << run.output;
    EXPECT_FALSE(FileExists(dir / "output/projINTRA-0.pgm"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, GapcodeRefusals,
    ::testing::Values(
        Refusal{"no_arguments", {}, "ERROR: could not read in image width, P.\n"},
        Refusal{"width_letters", {"x8", "8", "in.pgm", "3", "0"}, "ERROR: could not read in image width, P.\n"},
        Refusal{"height_missing", {"8"}, "ERROR: could not read in image height, Q.\n"},
        Refusal{"n_letters", {"8", "8", "in.pgm", "n", "0"}, "ERROR: could not read in nunber of projections\n"},
        Refusal{"type_missing", {"8", "8", "in.pgm", "3"},
                "ERROR: could not read in compression type. INTER = 1, INTRA = 0\n"},
        Refusal{"width_zero", {"0", "8", "in.pgm", "3", "0"}, "ERROR: image width P and height Q must be at least 1"},
        Refusal{"height_negative", {"8", "-2", "in.pgm", "3", "0"}, "ERROR: image width P and height Q"},
        Refusal{"n_zero", {"8", "8", "in.pgm", "0", "0"}, "ERROR: number of projections N = 0 is outside"},
        Refusal{"n_too_large", {"8", "8", "in.pgm", "8", "1"}, "ERROR: number of projections N = 8 is outside"},
        Refusal{"one_row", {"8", "1", "row.pgm", "1", "0"}, "ERROR: an image of height Q = 1 is too low"},
        Refusal{"huge", {"2000000000", "2000000000", "in.pgm", "3", "0"}, "ERROR: a 2000000000 by 2000000000 image"},
        Refusal{"unreadable", {"8", "8", "missing.pgm", "3", "0"}, "FILE missing.pgm could not be opened.\n"},
        Refusal{"too_few_declared", {"9", "8", "in.pgm", "3", "0"}, "ERROR: in.pgm has 64 elements, 72 required...\n"},
        Refusal{"malformed_header", {"8", "8", "bad.pgm", "3", "0"}, "ERROR: "},
        Refusal{"short_data", {"8", "8", "short.pgm", "3", "0"}, "ERROR: "}),
    [](const auto& info) { return std::string(info.param.name); });

// Digits followed by letters read as their digits.
TEST(Gapcode, ReadsLeadingDigitsOfAnArgument) {
    WorkDir dir;
    WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
    const RunResult run = RunProgram("gapcode", {"8px", "8", "in.pgm", "3x", "1y"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileExists(dir / "output/projINTER-2.pgm"));
}

}  // namespace
