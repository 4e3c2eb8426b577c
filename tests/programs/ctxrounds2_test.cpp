// End-to-end runs of the built ctxrounds2: each round's coded slots, its
// extra data and the next image; what it shares with ctxrounds is tested
// with ctxrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context/context_coder.hpp"
#include "lib/predict/residual_map.hpp"
#include "tests/context/projected.hpp"
#include "tests/programs/coder_runs.hpp"
#include "tests/programs/round_runs.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;
using namespace round_runs;

std::string SlotFile(int r, int s) {
    return "proj-" + std::to_string(r) + "-INTER-" + std::to_string(s) + ".pgm";
}

// The bins of projection s of a P by Q image: (Q - 1) p_s + P.
long Bins(int P, int Q, int N, int s) { return (Q - 1L) * ((P + N - 1) / N + s) + P; }

// One round: the coded slots as ctxrounds2's coder leaves them, the spare
// slot cleared where its extra data went, and figures from everything gathered.
TEST(Ctxrounds2, OneRoundGathersEverySlotAndTheExtraData) {
    const int P = 33, Q = 20, N = 4;
    const std::vector<int> pixels = NoiseImage(P, Q, 6);
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds2", P, Q, pixels, N, 1);
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> files = {"image.pgm"};
    for (int s = 0; s < N; ++s) files.insert(SlotFile(0, s));
    EXPECT_EQ(OutputFiles(dir), files);

    context_testing::Projected pr = context_testing::Project(pixels, P, Q, N);
    std::vector<int> extra;
    ::testing::internal::CaptureStdout();
    const long size = ctxrounds2::inter_CONTEXT_prediction(pr.cells.data(), pr.params.data(), N, pr.rows, pr.maxBins, extra);
    const std::string line = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(run.output.find(line), std::string::npos) << line;
    EXPECT_EQ(NumbersAfter(run.output, "\n-------- extra data is "), std::vector<double>{static_cast<double>(size)});
    ASSERT_GT(size, 0);
    std::fill(pr.cells.begin() + N * pr.maxBins, pr.cells.begin() + N * pr.maxBins + std::min(size, pr.maxBins), 0);

    std::vector<long> gathered;
    for (int s = 0; s < N; ++s) {
        const PgmContents slot = ReadPgmText(dir / ("output/" + SlotFile(0, s)));
        const int p = pr.params[s].p;
        ASSERT_EQ(slot.width, p);
        ASSERT_EQ(slot.height, pr.rows);
        const long start = s * pr.maxBins;
        EXPECT_EQ(slot.samples, std::vector<long>(pr.cells.begin() + start, pr.cells.begin() + start + p * pr.rows)) << s;
        if (s < N - 1) gathered.insert(gathered.end(), pr.cells.begin() + start, pr.cells.begin() + start + pr.params[s].bins);
    }
    gathered.insert(gathered.end(), extra.begin(), extra.end());
    const long last = (N - 1) * pr.maxBins;
    gathered.insert(gathered.end(), pr.cells.begin() + last, pr.cells.begin() + last + pr.params[N - 1].bins);

    const double bits = gathered.size() * coder_runs::EntropyOf(gathered);
    ExpectFinalFigures(FinalFigures(run.output), bits, coder_runs::ImageBits(pixels), P, Q,
                       static_cast<long>(gathered.size()));
}

// Three rounds: each next image is the last slot's raster of codes folded to
// grey levels, written before and after its turn; the file size counts every
// round's gathered values.
TEST(Ctxrounds2, RoundsMakeTheirImagesFromTheLastSlot) {
    const int N = 3;
    const std::vector<int> pixels = SmoothImage(60, 40);
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds2", 60, 40, pixels, N, 3);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::pair<int, int>> sizes = RoundSizes(run.output);
    ASSERT_EQ(sizes.size(), 2u);
    const std::vector<double> extra = NumbersAfter(run.output, "\n-------- extra data is ");
    ASSERT_EQ(extra.size(), 3u);

    std::pair<int, int> size{60, 40};
    long count = 0;
    for (int r = 0; r < 3; ++r) {
        const auto [P, Q] = size;
        const int rows = Q + N - 1, p = (P + N - 1) / N + N - 1;
        for (int s = 0; s < N - 1; ++s) count += Bins(P, Q, N, s);
        count += static_cast<long>(extra[r]);
        if (r == 2) {
            count += Bins(P, Q, N, N - 1);
            break;
        }
        const context_testing::RoundImage round = context_testing::NextRoundImage(P, Q, N);
        const bool turned = round.turned;
        const std::pair<int, int> next{round.P, round.Q};
        EXPECT_EQ(sizes[r], next) << r;
        const PgmContents slot = ReadPgmText(dir / ("output/" + SlotFile(r, N - 1)));
        const PgmContents image = ReadPgmText(dir / ("output/image-" + std::to_string(r) + ".pgm"));
        ASSERT_EQ(image.width, p);
        ASSERT_EQ(image.height, rows);
        std::vector<int> grey(slot.samples.begin(), slot.samples.end());
        UndoCALICGreyLevels(grey.data(), static_cast<long>(grey.size()));
        EXPECT_EQ(image.samples, std::vector<long>(grey.begin(), grey.end())) << r;
        const std::string turnedFile = dir / ("output/image-" + std::to_string(r) + "-T.pgm");
        EXPECT_EQ(FileExists(turnedFile), turned);
        if (turned) {
            EXPECT_EQ(ReadPgmText(turnedFile).samples, Transposed(image.samples, p, rows));
        }
        size = next;
    }
    EXPECT_EQ(FinalFigures(run.output).count, count);
}

// Noise with a large N reduces most codes: the extra data outgrows the spare
// slot and is gathered whole, and the last raster's cells in the spare slot
// are cleared.
TEST(Ctxrounds2, ExtraDataLargerThanTheSpareSlot) {
    const int P = 64, Q = 64, N = 30;
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds2", P, Q, NoiseImage(P, Q, 1), N, 1);
    ASSERT_EQ(run.status, 0) << run.output;
    const long maxBins = Bins(P, Q, N, N - 1);
    const std::vector<double> extra = NumbersAfter(run.output, "\n-------- extra data is ");
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_GT(extra[0], maxBins);
    long count = static_cast<long>(extra[0]);
    for (int s = 0; s < N; ++s) count += Bins(P, Q, N, s);
    EXPECT_EQ(FinalFigures(run.output).count, count);
    const PgmContents last = ReadPgmText(dir / ("output/" + SlotFile(0, N - 1)));
    ASSERT_GT(static_cast<long>(last.samples.size()), maxBins);
    for (long c = maxBins; c < static_cast<long>(last.samples.size()); ++c) ASSERT_EQ(last.samples[c], 0) << c;
}

TEST(Ctxrounds2, WideRasterIsNotTurned) {
    WorkDir dir;
    const RunResult run = RunRounds(dir, "ctxrounds2", 100, 8, SmoothImage(100, 8), 2, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileExists(dir / "output/image-0.pgm"));
    EXPECT_FALSE(FileExists(dir / "output/image-0-T.pgm"));
    EXPECT_EQ(RoundSizes(run.output), (std::vector<std::pair<int, int>>{{51, 9}}));
}

}  // namespace
