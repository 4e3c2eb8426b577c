// End-to-end runs of the built ctxrounds, and what it shares with ctxrounds2:
// the command line, the initial transposition, zero rounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "tests/context/projected.hpp"
#include "tests/programs/coder_runs.hpp"
#include "tests/programs/refusals.hpp"
#include "tests/programs/round_runs.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;
using namespace round_runs;

std::vector<long> Samples(const std::vector<int>& pixels) { return std::vector<long>(pixels.begin(), pixels.end()); }

// ctxrounds' coder called here on the projections of `pixels`.
struct InProcess {
    context_testing::Projected pr;
    std::vector<int> stream, image;
    long size = 0;
};

InProcess CodeHere(const std::vector<int>& pixels, int P, int Q, int N, int flag) {
    InProcess c{context_testing::Project(pixels, P, Q, N), {}, {}, 0};
    c.image.assign(static_cast<std::size_t>(c.pr.params[N - 1].p) * c.pr.rows, 0);
    WorkDir dir;
    context_testing::InFolder inside(dir.path());
    ::testing::internal::CaptureStdout();
    c.size = ctxrounds::inter_CONTEXT_prediction(c.image.data(), static_cast<long>(c.image.size()), c.stream, 0,
                                                 c.pr.cells.data(), c.pr.params.data(), N, c.pr.rows, c.pr.maxBins, flag);
    ::testing::internal::GetCapturedStdout();
    return c;
}

class BothPrograms : public ::testing::TestWithParam<const char*> {};

TEST_P(BothPrograms, ZeroRoundsWriteOnlyTheImageAndItsRatio) {
    WorkDir dir;
    const std::vector<int> pixels = NoiseImage(20, 12, 3);
    const RunResult run = RunRounds(dir, GetParam(), 20, 12, pixels, 4, 0);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(OutputFiles(dir), std::set<std::string>{"image.pgm"});
    const std::vector<double> ratio = NumbersAfter(run.output, "Image compression ratio = ");
    ASSERT_EQ(ratio.size(), 1u);
    EXPECT_NEAR(ratio[0], 100 * coder_runs::ImageBits(pixels) / (8.0 * 20 * 12), 0.006);
    EXPECT_EQ(run.output.find("Inter-enc."), std::string::npos);
    EXPECT_EQ(run.output.find("extra"), std::string::npos);
}

// A portrait image is coded on its side, P wide; a square one as it is.
TEST_P(BothPrograms, PortraitInputIsTurnedOnItsSide) {
    const std::vector<int> portrait = SmoothImage(9, 30);
    {
        WorkDir dir;
        const RunResult run = RunRounds(dir, GetParam(), 9, 30, portrait, 3, 1);
        ASSERT_EQ(run.status, 0) << run.output;
        const PgmContents image = ReadPgmText(dir / "output/image.pgm");
        EXPECT_EQ(image.width, 30);
        EXPECT_EQ(image.height, 9);
        EXPECT_EQ(image.samples, Transposed(Samples(portrait), 9, 30));
        EXPECT_EQ(FinalFigures(run.output).pixels, 270);
    }
    {
        WorkDir dir;
        const std::vector<int> square = SmoothImage(16, 16);
        ASSERT_EQ(RunRounds(dir, GetParam(), 16, 16, square, 3, 1).status, 0);
        EXPECT_EQ(ReadPgmText(dir / "output/image.pgm").samples, Samples(square));
    }
}

// Every refusal comes before the image is read: one line, status 1, no file.
TEST_P(BothPrograms, RefusesBadArgumentsWithOneLine) {
    const refusals::Refusal table[] = {
        {"no_arguments", {}, "ERROR: could not read in image width, P.\n"},
        {"height_letters", {"8", "y"}, "ERROR: could not read in image height, Q.\n"},
        {"n_missing", {"8", "8", "in.pgm"}, "ERROR: could not read in nunber of projections\n"},
        {"rounds_missing", {"8", "8", "in.pgm", "3"}, "ERROR: could not read in nunber of loops\n"},
        {"rounds_letters", {"8", "8", "in.pgm", "3", "many"}, "ERROR: could not read in nunber of loops\n"},
        {"rounds_negative", {"8", "8", "in.pgm", "3", "-1"}, "ERROR: number of rounds -1 is negative"},
        {"rounds_above_limit", {"8", "8", "in.pgm", "3", "21"},
         "ERROR: number of rounds 21 is outside the allowed range 0 to 20.\n"},
        {"rounds_int_max", {"8", "8", "in.pgm", "3", "2147483647"},
         "ERROR: number of rounds 2147483647 is outside the allowed range 0 to 20.\n"},
        {"one_projection", {"8", "8", "in.pgm", "1", "2"}, "ERROR: number of projections N = 1 is below 2"},
        {"n_too_large", {"8", "8", "in.pgm", "8", "2"}, "ERROR: number of projections N = 8 is outside"},
        // On its side a 3 by 12 image is 3 high: N = 3 is too many.
        {"portrait_n", {"3", "12", "in.pgm", "3", "1"}, "ERROR: number of projections N = 3 is outside"},
        {"later_round_larger", {"8", "8", "in.pgm", "7", "2"}, "ERROR: round 1 would code a 14 by 8 image"},
        {"unreadable", {"8", "8", "missing.pgm", "3", "1"}, "ERROR: missing.pgm: No such file or directory\n"},
        {"folder", {"8", "8", "output", "3", "1"}, "ERROR: output: Is a directory\n"},
    };
    for (const refusals::Refusal& r : table) {
        WorkDir dir;
        WritePgm(dir / "in.pgm", 8, 8, SmoothImage(8, 8));
        refusals::ExpectLastLine(RunProgram(GetParam(), r.args, dir.path()), r);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(OutputFiles(dir).empty()) << r.name;
    }
}

// A small image with a large N makes its last projection's raster larger
// than the image: one round still runs.
TEST_P(BothPrograms, OneRoundOfASmallImageWithALargeN) {
    WorkDir dir;
    const RunResult run = RunRounds(dir, GetParam(), 8, 8, NoiseImage(8, 8, 2), 7, 1);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GT(FinalFigures(run.output).count, 0);
}

// Twenty rounds, ctxcodec's limit, run; one more is refused before anything
// is read or written, with the limit in its one line.
TEST_P(BothPrograms, TakesAtMostTwentyRounds) {
    {
        WorkDir dir;
        const RunResult run = RunRounds(dir, GetParam(), 13, 9, NoiseImage(13, 9, 4), 3, 20);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_GT(FinalFigures(run.output).count, 0);
    }
    WorkDir dir;
    const refusals::Refusal r{"rounds_21", {}, "ERROR: number of rounds 21 is outside the allowed range 0 to 20.\n"};
    refusals::ExpectOnlyLine(RunRounds(dir, GetParam(), 13, 9, NoiseImage(13, 9, 4), 3, 21), r);
    EXPECT_TRUE(OutputFiles(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, BothPrograms, ::testing::Values("ctxrounds", "ctxrounds2"));

// One round codes every projection in one call: the stream's entropy gives
// the figures, and last-proj.pgm shows its last projection's values, an
// escaped one less 256.
TEST(Ctxrounds, OneRoundCodesEverythingIntoTheStream) {
    const int P = 33, Q = 20, N = 4;
    const std::vector<int> pixels = NoiseImage(P, Q, 6);
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds", P, Q, pixels, N, 1);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(OutputFiles(dir), (std::set<std::string>{"image.pgm", "last-proj.pgm"}));
    const InProcess here = CodeHere(pixels, P, Q, N, 0);
    EXPECT_EQ(NumbersAfter(run.output, "\n-------- extra "), std::vector<double>{static_cast<double>(here.size)});

    const Final f = FinalFigures(run.output);
    const double bits = here.size * coder_runs::EntropyOf(std::vector<long>(here.stream.begin(), here.stream.begin() + here.size));
    ExpectFinalFigures(f, bits, coder_runs::ImageBits(pixels), P, Q, here.size);
    EXPECT_EQ(f.pixels, P * Q);

    // The last projection's values, read forward from where they start.
    const int p = here.pr.params[N - 1].p;
    long at = 0;
    for (int i = 0; i < N - 1; ++i)
        for (long k = 0; k < here.pr.raster(i).cells; ++k) at += here.stream[at] == kEscapeValue ? 2 : 1;
    const PgmContents last = ReadPgmText(dir / "output/last-proj.pgm");
    EXPECT_EQ(last.width, p);
    EXPECT_EQ(last.height, here.pr.params[N - 1].bins / p);
    bool escaped = false;
    for (long k = 0; k < static_cast<long>(last.samples.size()); ++k) {
        const bool escape = here.stream[at] == kEscapeValue;
        escaped = escaped || escape;
        at += escape;
        ASSERT_EQ(last.samples[k], here.stream[at]) << k;
        ++at;
    }
    EXPECT_TRUE(escaped);
}

// Two rounds: the next image is the last projection's codes as grey levels,
// turned on its side; the file size adds up the rounds' streams.
TEST(Ctxrounds, RoundsAppendToOneStream) {
    const int P = 40, Q = 24, N = 3;
    const std::vector<int> pixels = SmoothImage(P, Q);
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds", P, Q, pixels, N, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(OutputFiles(dir), (std::set<std::string>{"image.pgm", "2nd-last-proj.pgm", "image-0-T.pgm", "last-proj.pgm"}));
    // Rows 26 of p_2 = 16 columns: turned to 26 by 16.
    const std::vector<std::pair<int, int>> sizes = RoundSizes(run.output);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(26, 16));
    const PgmContents next = ReadPgmText(dir / "output/2nd-last-proj.pgm");
    const PgmContents turned = ReadPgmText(dir / "output/image-0-T.pgm");
    EXPECT_EQ(next.width, 16);
    EXPECT_EQ(next.height, 26);
    EXPECT_EQ(turned.width, 26);
    EXPECT_EQ(turned.height, 16);
    EXPECT_EQ(turned.samples, Transposed(next.samples, 16, 26));
    EXPECT_EQ(CodeHere(pixels, P, Q, N, 1).image, std::vector<int>(next.samples.begin(), next.samples.end()));

    const std::vector<double> added = NumbersAfter(run.output, "\n-------- extra ");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(FinalFigures(run.output).count, static_cast<long>(added[0] + added[1]));
    EXPECT_EQ(static_cast<long>(added[0]), CodeHere(pixels, P, Q, N, 1).size);
}

// When the raster is wider than high the next image stays as it is and
// image-0.pgm is the round's only image file.
TEST(Ctxrounds, WideRasterIsNotTurned) {
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds", 100, 8, SmoothImage(100, 8), 2, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(OutputFiles(dir), (std::set<std::string>{"image.pgm", "2nd-last-proj.pgm", "image-0.pgm", "last-proj.pgm"}));
    const PgmContents next = ReadPgmText(dir / "output/image-0.pgm");
    EXPECT_EQ(next.width, 51);
    EXPECT_EQ(next.height, 9);
    EXPECT_EQ(next.samples, ReadPgmText(dir / "output/2nd-last-proj.pgm").samples);
    EXPECT_EQ(RoundSizes(run.output), (std::vector<std::pair<int, int>>{{51, 9}}));
}

// A last projection with no code above 255 leaves nothing after the
// projections: the round writes its N - 1 projections' values alone.
TEST(Ctxrounds, EmptyListWritesNothingAfterTheProjections) {
    std::vector<int> pixels = FlatImage(12, 8, 100);
    pixels[0] = 160;
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds", 12, 8, pixels, 2, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<CoderLine> lines = CoderLines(run.output);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].last, 0);
    EXPECT_EQ(lines[0].bytes, 0);
    const context_testing::Projected pr = context_testing::Project(pixels, 12, 8, 2);
    const long cells = std::min<long>((8 + 1L) * pr.params[0].p, pr.maxBins);
    EXPECT_EQ(NumbersAfter(run.output, "\n-------- extra ")[0], cells + lines[0].extra);
}

// The list's rows are differences from the entry before: in a raster of 261
// rows every entry costs its two ints, however far down it lies; a column
// above 255 costs one escape more (300 is written 1000, 44).
TEST(Ctxrounds, ListEntriesCostTwoIntsUnlessTheirColumnIsEscaped) {
    {
        WorkDir dir;
        const RunResult run = RunRounds(dir, "ctxrounds", 300, 260, NoiseImage(300, 260, 8), 2, 2);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<CoderLine> lines = CoderLines(run.output);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_GT(lines[0].last, 200);
        EXPECT_EQ(lines[0].bytes, 2 * lines[0].last);
    }
    {
        WorkDir dir;
        const std::vector<int> pixels = NoiseImage(640, 4, 4);
        const RunResult run = RunRounds(dir, "ctxrounds", 640, 4, pixels, 2, 2);
        ASSERT_EQ(run.status, 0) << run.output;
        const InProcess here = CodeHere(pixels, 640, 4, 2, 1);
        long at = 0;
        for (long k = 0; k < here.pr.raster(0).cells; ++k) at += here.stream[at] == kEscapeValue ? 2 : 1;
        int entries = 0, wide = 0;
        for (; at < here.size; ++entries) {
            wide += here.stream[at] == kEscapeValue;
            ReadValueForward(here.stream.data(), here.size, at);
            ReadValueForward(here.stream.data(), here.size, at);
        }
        const std::vector<CoderLine> lines = CoderLines(run.output);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].last, entries);
        EXPECT_GT(wide, 0);
        EXPECT_EQ(lines[0].bytes, 2 * entries + wide);
    }
}

}  // namespace
