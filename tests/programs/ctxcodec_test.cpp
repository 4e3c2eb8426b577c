// End-to-end runs of the built ctxcodec: the files of every round, the
// driver's console lines and their figures, portrait inputs, and the inputs
// it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/context/projected.hpp"
#include "tests/programs/refusals.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;
using refusals::Refusal;

// The modulo keeps every level within 0 to 255, the range the codec accepts. Large images wrap: at
// x = 63, y = 63 the sum 40 + 189 + 126 + 0 = 355 becomes 99.
std::vector<int> Gradient(int width, int height) {
    std::vector<int> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = (40 + 3 * x + 2 * y + (x * y) % 7) % 256;
    return pixels;
}

// Samples read back from a file are long and the test images int, and vectors of different element
// types do not compare.
std::vector<long> AsLong(const std::vector<int>& v) { return std::vector<long>(v.begin(), v.end()); }

// P and Q are the size of the image this round codes, after any turn.
struct RoundSize {
    int P, Q;
    bool turnedNext;  // the image this round makes is turned on its side
};

// Round sizes from their definition: round r + 1 codes round r's last
// projection raster.
std::vector<RoundSize> Rounds(int P, int Q, int N, int rounds) {
    std::vector<RoundSize> sizes;
    for (int r = 0; r < rounds; ++r) {
        // For 40 by 30 with N = 4 the last raster is 13 wide and 33 high, so it is turned and
        // round 1 codes 33 by 13. The entry is stored before P and Q move on, which keeps the turn
        // with the round that makes the image.
        const context_testing::RoundImage next = context_testing::NextRoundImage(P, Q, N);
        sizes.push_back({P, Q, next.turned});
        P = next.P;
        Q = next.Q;
    }
    return sizes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The driver's own lines, in order: added, removed, FILESIZE and P = lines.
std::vector<std::string> DriverLines(const std::string& output) {
    // rfind with position 0 matches only at the start of a line. Whatever else the program prints
    // is dropped, including the lower-case "filesize is" line, which the test looks for in the
    // whole output.
    std::vector<std::string> kept;
    for (const std::string& l : Lines(output)) {
        if (l.rfind("-------- ", 0) == 0 || l.rfind("FILESIZE = ", 0) == 0 || l.rfind("P = ", 0) == 0)
            kept.push_back(l);
    }
    return kept;
}

// The label must occur in the line with a number after it. std::stol skips leading blanks, so
// padded numbers are read too.
long NumberAfter(const std::string& line, const std::string& label) {
    return std::stol(line.substr(line.find(label) + label.size()));
}

struct CodecArgs {
    int width, height, N, rounds;
};

// The program runs inside dir, so its output folder lies there and dir must live until the files
// have been read.
RunResult RunCodec(const WorkDir& dir, const CodecArgs& r, const std::vector<int>& pixels) {
    WritePgm(dir / "in.pgm", r.width, r.height, pixels);
    return RunProgram("ctxcodec",
                      {std::to_string(r.width), std::to_string(r.height), "in.pgm", std::to_string(r.N),
                       std::to_string(r.rounds)},
                      dir.path());
}

// The pattern must hold exactly one %d, and the result must fit in 63 characters.
std::string Name(const char* pattern, int r) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, r);
    return name;
}

class CodecRuns : public ::testing::TestWithParam<CodecArgs> {};

// Every round writes its files with the sizes of its round, the rebuilt
// image of round 0 is the input (on its side when portrait), and the console
// lines follow the rounds there and back.
TEST_P(CodecRuns, WritesEveryRoundAndRebuildsTheInput) {
    const CodecArgs run = GetParam();
    WorkDir dir;
    const std::vector<int> pixels = Gradient(run.width, run.height);
    const RunResult result = RunCodec(dir, run, pixels);
    ASSERT_EQ(result.status, 0) << result.output;

    // A square image counts as landscape and is not turned. An input of 20 by 36 is coded as P =
    // 36, Q = 20, and all sizes below refer to that turned form.
    const bool portrait = run.height > run.width;
    const int P = std::max(run.width, run.height), Q = std::min(run.width, run.height);
    const std::vector<long> input = AsLong(portrait ? Transposed(pixels, run.width, run.height) : pixels);
    for (const char* file : {"output/image.pgm", "output/pre-img.pgm", "output/image-0-R.pgm"}) {
        const PgmContents pgm = ReadPgmText(dir / file);
        EXPECT_EQ(pgm.comment, std::string("#./") + file);
        EXPECT_EQ(pgm.width, P) << file;
        EXPECT_EQ(pgm.height, Q) << file;
        EXPECT_EQ(pgm.samples, input) << file;
    }

    const std::vector<RoundSize> sizes = Rounds(P, Q, run.N, run.rounds);
    for (int r = 0; r < run.rounds; ++r) {
        const RoundSize s = sizes[r];
        // The last projection's width is P / N rounded up, plus N - 1. For 40 by 30 with N = 4
        // that is 10 + 3 = 13 columns, by 30 + 3 = 33 rows.
        const int rows = s.Q + run.N - 1, pLast = (s.P + run.N - 1) / run.N + run.N - 1;
        for (const char* pattern : {"output/last-proj-%d.pgm", "output/last-proj-%d-R.pgm"}) {
            const PgmContents pgm = ReadPgmText(dir / Name(pattern, r));
            EXPECT_EQ(pgm.width, pLast) << Name(pattern, r);
            EXPECT_EQ(pgm.height, rows) << Name(pattern, r);
        }
        // The decoded last projection is the one projected before coding.
        EXPECT_EQ(ReadPgmText(dir / Name("output/last-proj-%d.pgm", r)).samples,
                  ReadPgmText(dir / Name("output/last-proj-%d-R.pgm", r)).samples);
        // The last round has no successor, so no turned image is expected from it even where
        // turnedNext is set.
        const bool last = r == run.rounds - 1;
        EXPECT_EQ(FileExists(dir / Name("output/image-%d-T.pgm", r)), !last && s.turnedNext) << r;
        EXPECT_EQ(FileExists(dir / Name("output/image-%d-T-R.pgm", r)), !last && s.turnedNext) << r;
        if (!last) {
            // What the encoder made of round r is what the decoder rebuilt and turned back.
            const RoundSize next = sizes[r + 1];
            const std::string made = Name(s.turnedNext ? "output/image-%d-T.pgm" : "output/image-%d.pgm", r);
            const PgmContents image = ReadPgmText(dir / made);
            EXPECT_EQ(image.width, next.P);
            EXPECT_EQ(image.height, next.Q);
            const std::vector<long> expected = ReadPgmText(dir / Name("output/image-%d-R.pgm", r + 1)).samples;
            EXPECT_EQ(image.samples, expected) << made;
            // Turning back swaps the sides again, so this file has the width and height of the
            // raster before its turn.
            if (s.turnedNext) {
                const PgmContents back = ReadPgmText(dir / Name("output/image-%d-T-R.pgm", r));
                EXPECT_EQ(back.width, next.Q);
                EXPECT_EQ(back.height, next.P);
            }
        }
    }
    EXPECT_EQ(FileExists(dir / "output/2nd-last-proj.pgm"), run.rounds > 1);
    EXPECT_TRUE(FileExists(dir / "output/last-proj.pgm"));

    // Console: rounds up, then down; FILESIZE follows every change.
    const std::vector<std::string> lines = DriverLines(result.output);
    // total follows the printed FILESIZE. added and removed sum the sizes the two passes report,
    // and consumed sums the pixels of rebuilt images that a later decoding step takes up again.
    std::size_t at = 0;
    long total = 0, added = 0, consumed = 0, removed = 0;
    // Hands out the driver's lines strictly in order and moves on even when the prefix is wrong.
    // The static empty string gives the returned reference something to refer to when the lines
    // have run out.
    auto next = [&](const std::string& prefix) -> const std::string& {
        static const std::string none;
        if (at >= lines.size()) {
            ADD_FAILURE() << "missing " << prefix;
            return none;
        }
        EXPECT_EQ(lines[at].rfind(prefix, 0), 0u) << lines[at] << " where " << prefix << " was due";
        return lines[at++];
    };
    for (int r = 0; r < run.rounds; ++r) {
        char header[96];
        // The text is formatted twice. This pass fills in the round and its size and turns %%12ld
        // into %12ld, which the second pass fills with the byte count.
        std::snprintf(header, sizeof header, "-------- added %%12ld bytes in round %2d, P = %d, Q = %d", r, sizes[r].P,
                      sizes[r].Q);
        const std::string& line = next("-------- added ");
        long size = 0;
        char expected[96];
        // The byte count is taken from the line itself, so this comparison checks only the layout.
        // The FILESIZE line that follows ties the count to the running total.
        if (std::sscanf(line.c_str(), "-------- added %ld", &size) == 1) {
            std::snprintf(expected, sizeof expected, header, size);
            EXPECT_EQ(line, expected);
        }
        added += size;
        total += size;
        EXPECT_EQ(NumberAfter(next("FILESIZE = "), "FILESIZE = "), total);
        if (r + 1 < run.rounds) {
            EXPECT_EQ(next("P = "), "P = " + std::to_string(sizes[r + 1].P) + ", Q = " + std::to_string(sizes[r + 1].Q));
        }
    }
    EXPECT_NE(result.output.find("filesize is " + std::to_string(total) + " bins increased from " +
                                 std::to_string(static_cast<long>(P) * Q) + " pixels"),
              std::string::npos);
    // Decoding runs from the last round back to round 0, so each round first needs the image
    // rebuilt by the round above it.
    for (int r = run.rounds - 1; r >= 0; --r) {
        if (r < run.rounds - 1) {
            EXPECT_EQ(next("P = "), "P = " + std::to_string(sizes[r].P) + ", Q = " + std::to_string(sizes[r].Q));
            // The image of round r + 1, placed after the data one step earlier, is now used up as
            // round r's last projection. Its pixels are therefore part of what this round removes.
            consumed += static_cast<long>(sizes[r + 1].P) * sizes[r + 1].Q;
        }
        const std::string& line = next("-------- removed ");
        char tail[64];
        std::snprintf(tail, sizeof tail, " bytes in round %2d, P = %d, Q = %d", r, sizes[r].P, sizes[r].Q);
        EXPECT_NE(line.find(tail), std::string::npos) << line;
        const long size = NumberAfter(line, "-------- removed ");
        // FILESIZE is printed twice in each decoding round: once after the coded data is taken
        // off, and again after the rebuilt image of P * Q pixels is added.
        removed += size;
        total -= size;
        EXPECT_EQ(NumberAfter(next("FILESIZE = "), "FILESIZE = "), total);
        total += static_cast<long>(sizes[r].P) * sizes[r].Q;
        EXPECT_EQ(NumberAfter(next("FILESIZE = "), "FILESIZE = "), total);
    }
    // No driver line may be left over once both passes have been matched.
    EXPECT_EQ(at, lines.size());
    // Everything coded was taken off again, with the images placed after the data.
    EXPECT_EQ(removed, added + consumed);
    // Every rebuilt image except that of round 0 has been consumed, so only the input's pixels
    // remain: 1200 for 40 by 30.
    EXPECT_EQ(total, static_cast<long>(P) * Q);
}

// 20 by 36 is the portrait case, and 64 by 48 uses the highest number of rounds allowed. Its
// images shrink to 55 by 15, 22 by 14, 21 by 10 and 17 by 10, and from there each round yields 17
// by 10 again, so twenty rounds are possible.
INSTANTIATE_TEST_SUITE_P(Shapes, CodecRuns,
                         ::testing::Values(CodecArgs{40, 30, 4, 1}, CodecArgs{40, 30, 4, 3}, CodecArgs{20, 36, 3, 2},
                                           CodecArgs{64, 64, 8, 5}, CodecArgs{33, 9, 8, 2}, CodecArgs{64, 48, 8, 20}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, hence
                             // forms such as 40x30_n4_r1.
                             const CodecArgs& r = info.param;
                             return std::to_string(r.width) + "x" + std::to_string(r.height) + "_n" +
                                    std::to_string(r.N) + "_r" + std::to_string(r.rounds);
                         });

// A flat black image with N = 4: the first bin of the last projection, 0,
// is predicted 510 and coded 1020, written as 1000, 764 and shown whole.
TEST(CodecRun, FinalRoundShowsEscapedCodesWhole) {
    WorkDir dir;
    const RunResult result = RunCodec(dir, {24, 20, 4, 1}, FlatImage(24, 20, 0));
    ASSERT_EQ(result.status, 0) << result.output;
    const PgmContents last = ReadPgmText(dir / "output/last-proj.pgm");
    // p = 27 / 4 + 3 = 9 and bins = 19 * 9 + 24 = 195. The height 195 / 9 = 21 leaves out the
    // last, incomplete row of 6 bins.
    const int p = (24 + 3) / 4 + 3, bins = 19 * p + 24;
    EXPECT_EQ(last.width, p);
    EXPECT_EQ(last.height, bins / p);
    ASSERT_FALSE(last.samples.empty());
    EXPECT_EQ(last.samples[0], 1020);
    // The escaped codes must also decode, so the black image has to come back exactly.
    EXPECT_EQ(ReadPgmText(dir / "output/image-0-R.pgm").samples, AsLong(FlatImage(24, 20, 0)));
}

class CodecRefusals : public ::testing::TestWithParam<Refusal> {};

// Refused before the run starts: one "ERROR: ..." line, nothing written.
TEST_P(CodecRefusals, PrintOneErrorLineAndWriteNothing) {
    const Refusal r = GetParam();
    WorkDir dir;
    WritePgm(dir / "in.pgm", 24, 20, Gradient(24, 20));
    // An image with a single row, for the case that gives Q = 1.
    WritePgm(dir / "row.pgm", 24, 1, Gradient(24, 1));
    refusals::ExpectOnlyLine(RunProgram("ctxcodec", r.args, dir.path()), r);
    EXPECT_FALSE(FileExists(dir / "output/image.pgm"));
}

// The rounds cases 0 and 21 lie just outside the range at either end. In next_image_too_large the
// last raster is 9 / 4 + 3 = 5 wide and 5 + 3 = 8 high, so turned it is 8 by 5: 40 pixels, more
// than the 30 of the input.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CodecRefusals,
    ::testing::Values(
        Refusal{"no_width", {}, "ERROR: could not read in image width, P.\n"},
        Refusal{"bad_height", {"24", "x"}, "ERROR: could not read in image height, Q.\n"},
        Refusal{"no_projections", {"24", "20", "in.pgm"}, "ERROR: could not read in nunber of projections\n"},
        Refusal{"no_rounds", {"24", "20", "in.pgm", "4"}, "ERROR: could not read in nunber of loops\n"},
        Refusal{"letters_for_rounds", {"24", "20", "in.pgm", "4", "two"}, "ERROR: could not read in nunber of loops\n"},
        Refusal{"one_projection", {"24", "20", "in.pgm", "1", "2"}, "ERROR: ..."},
        Refusal{"too_many_projections", {"24", "20", "in.pgm", "20", "1"}, "ERROR: ..."},
        Refusal{"zero_rounds", {"24", "20", "in.pgm", "4", "0"},
                "ERROR: number of rounds 0 is outside the allowed range 1 to 20.\n"},
        Refusal{"negative_rounds", {"24", "20", "in.pgm", "4", "-3"},
                "ERROR: number of rounds -3 is outside the allowed range 1 to 20.\n"},
        Refusal{"twenty_one_rounds", {"24", "20", "in.pgm", "2", "21"},
                "ERROR: number of rounds 21 is outside the allowed range 1 to 20.\n"},
        // 6 by 5 with N = 4: round 1 would code an 8 by 5 image.
        Refusal{"next_image_too_large", {"6", "5", "in.pgm", "4", "2"}, "ERROR: round 1 would code a 8 by 5 image..."},
        Refusal{"one_row", {"24", "1", "row.pgm", "2", "1"}, "ERROR: ..."},
        Refusal{"one_column", {"1", "24", "row.pgm", "2", "1"}, "ERROR: ..."}),
    refusals::RefusalName);

// A 16-bit image, or one whose grey levels pass 255, cannot be coded
// exactly with s = 255 N: refused after reading, before anything is written.
TEST(CodecRun, RefusesGreyLevelsAbove255) {
    WorkDir dir;
    std::vector<int> pixels = Gradient(24, 20);
    // One sample is enough for the refusal. Index 30 is column 6 of row 1, and the message must
    // quote its value.
    pixels[30] = 300;
    WritePgm(dir / "in.pgm", 24, 20, pixels, false, 1000);
    const RunResult result = RunProgram("ctxcodec", {"24", "20", "in.pgm", "4", "2"}, dir.path());
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = Lines(result.output);
    // back() needs at least one line, so empty output ends the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("ERROR: in.pgm holds grey level 300", 0), 0u) << result.output;
    EXPECT_FALSE(FileExists(dir / "output/image.pgm"));
}

}  // namespace
