// End-to-end runs of the built gapcode on images made by the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/programs/coder_runs.hpp"
#include "tests/programs/refusals.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;
using refusals::Refusal;

const coder_runs::Coder kGapcode{"gapcode", single::DirectionSet::Consecutive, false};

// The name becomes the last part of the test's name through the generator at the end of the
// instantiation. GoogleTest needs it unique within the suite and made of letters, digits and
// underscores.
struct NamedShape {
    const char* name;
    coder_runs::Shape shape;
};

class GapcodeShapes : public ::testing::TestWithParam<NamedShape> {};

// Every run writes the echoed image and N residual projections of p_i columns
// by Q + N - 1 rows, and its report line matches the entropy of those files.
TEST_P(GapcodeShapes, WritesEveryProjectionAndReportsItsEntropy) {
    const coder_runs::Shape s = GetParam().shape;
    const std::vector<int> pixels = SmoothImage(s.P, s.Q);
    coder_runs::ForBothTypes(kGapcode, s, pixels, [&](int type, const coder_runs::CodedRun& coded, const WorkDir& dir) {
        const PgmContents echo = ReadPgmText(dir / "output/image.pgm");
        EXPECT_EQ(echo.comment, "#./output/image.pgm");
        // The sizes must agree before the loop, which indexes both lists by the same c. ASSERT
        // leaves the lambda here instead of reading past the end of a short echo.
        ASSERT_EQ(echo.samples.size(), pixels.size());
        for (std::size_t c = 0; c < pixels.size(); ++c) ASSERT_EQ(echo.samples[c], pixels[c]);

        const bool intra = type == 0;
        // P / N rounded up, the width of projection 0; each later projection is one column wider.
        // P = 30, N = 3 gives 32 / 3 = 10, so widths 10, 11, 12; P = 1, N = 3 gives 1, 2, 3.
        const int p0 = (s.P + s.N - 1) / s.N;
        for (int i = 0; i < s.N; ++i) {
            const PgmContents& proj = coded.residuals[i];
            EXPECT_EQ(proj.magic, "P2");
            EXPECT_EQ(proj.width, p0 + i);
            // Samples are stored with 128 added to the residual, so a bin predicted 128 comes out
            // as its own value: pixel - 128 + 128.
            if (intra) {
                // The first bin holds pixel (0, 0) alone and is predicted 128.
                EXPECT_EQ(proj.samples[0], pixels[0]) << i;
            } else {
                coder_runs::ExpectInterRowZeroCodedToNothing(coded, s, i);
            }
        }
    });
}

// The shapes sit at the edges of what is accepted. largest_n has N = Q - 1 = 7, with widths 2 to
// 8, and two_rows has the lowest height that still allows a projection, Q - 1 = 1. column is one
// pixel wide, so there are more projections than image columns.
INSTANTIATE_TEST_SUITE_P(Shapes, GapcodeShapes,
                         ::testing::Values(NamedShape{"square", {16, 16, 4}}, NamedShape{"landscape", {30, 9, 3}},
                                           NamedShape{"portrait", {9, 30, 5}}, NamedShape{"column", {1, 12, 3}},
                                           NamedShape{"largest_n", {8, 8, 7}}, NamedShape{"two_rows", {5, 2, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gapcode, OtherCompressionTypeWritesOnlyTheImage) {
    const RunResult run = coder_runs::RunOtherType("gapcode");
    // The ratio must be absent while the entropy label is still printed. The second check keeps a
    // run that printed nothing from passing.
    EXPECT_EQ(run.output.find("compression ratio"), std::string::npos);
    EXPECT_NE(run.output.find("Entropy (in b.p.p.)"), std::string::npos);
}

TEST(Gapcode, ReadsBinaryAndCommentlessImages) {
    WorkDir dir;
    const std::vector<int> pixels = NoiseImage(12, 10, 3);
    WritePgm(dir / "in.pgm", 12, 10, pixels, true);
    ASSERT_EQ(RunProgram("gapcode", {"12", "10", "in.pgm", "4", "0"}, dir.path()).status, 0);
    // The echo is read back as text although the input held binary samples, so equal values show
    // that the samples were converted and not copied through.
    const PgmContents echo = ReadPgmText(dir / "output/image.pgm");
    ASSERT_EQ(echo.samples.size(), pixels.size());
    for (std::size_t c = 0; c < pixels.size(); ++c) ASSERT_EQ(echo.samples[c], pixels[c]);
}

// A plain file as the Netpbm tools write and read it: a comment after the
// maximum value on its line and between the samples.
TEST(Gapcode, ReadsPlainImagesWithCommentsAmongTheSamples) {
    WorkDir dir;
    const std::vector<int> pixels = NoiseImage(6, 4, 5);
    std::string text = "P2\n# made by hand\n6 4\n255 # note\n";
    // With 6 columns, c % 6 == 5 marks the last sample of a row: c = 5, 11, 17 and 23. Each row
    // therefore ends in a comment, the last one included, and a reader that skips comments only in
    // the header would stop at the first.
    for (std::size_t c = 0; c < pixels.size(); ++c)
        text += std::to_string(pixels[c]) + (c % 6 == 5 ? " # end of row\n" : " ");
    WriteFile(dir / "in.pgm", text);
    const RunResult run = RunProgram("gapcode", {"6", "4", "in.pgm", "3", "0"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    const PgmContents echo = ReadPgmText(dir / "output/image.pgm");
    ASSERT_EQ(echo.samples.size(), pixels.size());
    for (std::size_t c = 0; c < pixels.size(); ++c) ASSERT_EQ(echo.samples[c], pixels[c]);
}

class GapcodeRefusals : public ::testing::TestWithParam<Refusal> {};

// Every bad argument or input ends the run with one message and status 1.
TEST_P(GapcodeRefusals, PrintsOneMessageAndFails) {
    const Refusal r = GetParam();
    WorkDir dir;
    WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
    // One row high, to match the one_row case's arguments, so that its height is the only thing
    // wrong there and not a mismatch with the file.
    WritePgm(dir / "row.pgm", 8, 1, SmoothImage(8, 1));
    {
        std::FILE* f = std::fopen((dir / "bad.pgm").c_str(), "w");
        std::fputs("P2\n#x\nabc 8\n255\n1 2 3\n", f);
        std::fclose(f);
        f = std::fopen((dir / "short.pgm").c_str(), "w");
        // The refusal text quotes this file's length, so the string and the short_data entry
        // change together: 3 + 3 + 4 + 4 + 6 = 20 bytes.
        std::fputs("P2\n#x\n8 8\n255\n1 2 3\n", f);
        std::fclose(f);
        // A header of 16000 by 16000 pixels over 12 bytes of samples.
        f = std::fopen((dir / "huge_header.pgm").c_str(), "w");
        // Here the length is 3 + 12 + 4 + 12 = 31 bytes, again quoted in the expected message. P
        // and Q agree with the header, so only the missing samples can end the run.
        std::fputs("P5\n16000 16000\n255\nabcdefghijkl", f);
        std::fclose(f);
    }
    refusals::ExpectLastLine(RunProgram("gapcode", r.args, dir.path()), r);
    // Projection 0 of an intra run; for the type 0 cases its absence shows that the run ended
    // before any residuals were written.
    EXPECT_FALSE(FileExists(dir / "output/projINTRA-0.pgm"));
}

// Expected texts without a final newline give only the start of the message. In the huge case each
// side fits a 32-bit int but the product, 4 * 10^18, does not. The width must equal the file's
// exactly, so 7 and 9 both fail against 8, while the height may not exceed the file's.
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
        Refusal{"unreadable", {"8", "8", "missing.pgm", "3", "0"}, "ERROR: missing.pgm: No such file or directory\n"},
        Refusal{"wider_than_file", {"9", "8", "in.pgm", "3", "0"},
                "ERROR: in.pgm is 8 x 8 pixels; P = 9 and Q = 8 take an image exactly 9 pixels wide and at least 8 "
                "high.\n"},
        Refusal{"narrower_than_file", {"7", "8", "in.pgm", "3", "0"}, "ERROR: in.pgm is 8 x 8 pixels; P = 7"},
        Refusal{"higher_than_file", {"8", "9", "in.pgm", "3", "0"}, "ERROR: in.pgm is 8 x 8 pixels; P = 8 and Q = 9"},
        Refusal{"malformed_header", {"8", "8", "bad.pgm", "3", "0"}, "ERROR: "},
        Refusal{"short_data", {"8", "8", "short.pgm", "3", "0"}, "ERROR: short.pgm holds 20 bytes, too few"},
        Refusal{"header_larger_than_file", {"16000", "16000", "huge_header.pgm", "3", "0"},
                "ERROR: huge_header.pgm holds 31 bytes, too few for the samples of its top 16000 rows of 16000 "
                "pixels.\n"}),
    refusals::RefusalName);

// Digits followed by letters read as their digits.
TEST(Gapcode, ReadsLeadingDigitsOfAnArgument) {
    WorkDir dir;
    WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
    // Read as P = 8, N = 3 and type 1. The width_letters case above, x8, is refused because no
    // digit comes first.
    const RunResult run = RunProgram("gapcode", {"8px", "8", "in.pgm", "3x", "1y"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    // The last of three projections, numbered from 0, under its inter name: finding it confirms
    // both the 3 and the 1.
    EXPECT_TRUE(FileExists(dir / "output/projINTER-2.pgm"));
}

}  // namespace
