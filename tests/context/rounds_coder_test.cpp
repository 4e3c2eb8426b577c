// ctxrounds' coder (the stream coder without markers) and the round planning
// shared by ctxrounds and ctxrounds2.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/round_driver.hpp"
#include "context/round_setup.hpp"
#include "lib/fatal.hpp"
#include "lib/predict/residual_map.hpp"
#include "tests/context/projected.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace context_testing;
using testing_support::WorkDir;

struct Coded {
    std::vector<int> stream, image;
    long size = 0;
    std::string output;
};

Coded Code(Projected& pr, int flag) {
    Coded c;
    c.image.assign(static_cast<std::size_t>(pr.params[pr.N - 1].p) * pr.rows, -1);
    ::testing::internal::CaptureStdout();
    c.size = ctxrounds::inter_CONTEXT_prediction(c.image.data(), static_cast<long>(c.image.size()), c.stream, 0,
                                                 pr.cells.data(), pr.params.data(), pr.N, pr.rows, pr.maxBins, flag);
    std::fflush(stdout);
    c.output = ::testing::internal::GetCapturedStdout();
    return c;
}

// A value with at most one escape before it (N <= 4 keeps every value
// written after an escape below 1000).
int ReadOnce(const std::vector<int>& stream, long& at, int& escapes) {
    if (stream[at] == kEscapeValue) {
        ++escapes;
        at += 2;
        return kEscapeStep + stream[at - 1];
    }
    return stream[at++];
}

struct Listed {
    ListEntry entry;
    long at;  // where its column starts in the stream
};

struct Case {
    const char* name;
    int P, Q, N;
    bool noise;
};

class RoundsCoder : public ::testing::TestWithParam<Case> {};

// The projections' values follow one another with no end marker; with flag 0
// the last projection's follow as well, otherwise the list, unbracketed, with
// row differences. The next image and the list give back the final codes
// less 256 where a code exceeded 255 by more than 256.
TEST_P(RoundsCoder, LaysOutValuesAndListWithoutMarkers) {
    const Case c = GetParam();
    const std::vector<int> pixels =
        c.noise ? testing_support::NoiseImage(c.P, c.Q, 4) : testing_support::SmoothImage(c.P, c.Q);
    Projected pr = Project(pixels, c.P, c.Q, c.N);
    const Coded final = Code(pr, 0);
    long at = 0;
    int escapes = 0;
    for (int i = 0; i < c.N - 1; ++i)
        for (long k = 0; k < pr.raster(i).cells; ++k) ReadOnce(final.stream, at, escapes);
    int lastEscapes = 0;
    std::vector<int> last;
    for (long k = 0; k < pr.raster(c.N - 1).cells; ++k) last.push_back(ReadOnce(final.stream, at, lastEscapes));
    EXPECT_EQ(at, final.size);
    char line[80];
    std::snprintf(line, sizeof line, "extra = %4d, last = %4d (%4d bytes)\n", escapes, lastEscapes, lastEscapes);
    EXPECT_EQ(final.output, line);

    WorkDir dir;
    InFolder inside(dir.path());
    const Coded next = Code(pr, 1);
    at = 0;
    int nextEscapes = 0;
    for (int i = 0; i < c.N - 1; ++i)
        for (long k = 0; k < pr.raster(i).cells; ++k) ReadOnce(next.stream, at, nextEscapes);
    EXPECT_EQ(nextEscapes, escapes);
    EXPECT_TRUE(std::equal(next.stream.begin(), next.stream.begin() + at, final.stream.begin()));
    std::vector<Listed> list;
    int row = 0;
    const long listStart = at;
    while (at < next.size) {
        const long begin = at;
        const int column = ReadValueForward(next.stream.data(), next.size, at);
        row += ReadValueForward(next.stream.data(), next.size, at);
        list.push_back(Listed{ListEntry{column, row}, begin});
    }
    std::snprintf(line, sizeof line, "extra = %4d, last = %4d (%4ld bytes)\n", escapes, static_cast<int>(list.size()),
                  next.size - listStart);
    EXPECT_EQ(next.output, line);

    const int p = pr.params[c.N - 1].p;
    std::vector<int> codes = next.image;
    redoCALICGreyLevels(codes.data(), static_cast<long>(codes.size()));
    std::size_t entry = 0;
    for (long k = 0; k < static_cast<long>(last.size()); ++k) {
        const bool listed = entry < list.size() && static_cast<long>(list[entry].entry.row) * p + list[entry].entry.column == k;
        ASSERT_EQ(listed, last[k] > 255) << "bin " << k;
        ASSERT_EQ(codes[k], listed ? last[k] - 256 : last[k]) << "bin " << k;
        entry += listed;
    }
    EXPECT_EQ(entry, list.size());
}

INSTANTIATE_TEST_SUITE_P(Images, RoundsCoder,
                         ::testing::Values(Case{"smooth", 40, 24, 3, false}, Case{"noise", 33, 20, 4, true},
                                           Case{"two", 30, 12, 2, true}, Case{"wide", 640, 4, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A list entry in column 300 is written 1000, 44; one in the row of the entry
// before it has row difference 0.
TEST(RoundsCoderList, EscapesWideColumnsAndKeepsRowsAsDifferences) {
    Projected pr = Project(testing_support::NoiseImage(640, 4, 4), 640, 4, 2);
    WorkDir dir;
    InFolder inside(dir.path());
    const Coded next = Code(pr, 1);
    long at = 0;
    int escapes = 0;
    for (long k = 0; k < pr.raster(0).cells; ++k) ReadOnce(next.stream, at, escapes);
    bool column300 = false, sameRow = false;
    int row = 0, previousRow = -1;
    while (at < next.size) {
        const long begin = at;
        const int column = ReadValueForward(next.stream.data(), next.size, at);
        const long rowAt = at;
        const int difference = ReadValueForward(next.stream.data(), next.size, at);
        row += difference;
        if (column == 300) {
            column300 = true;
            EXPECT_EQ(next.stream[begin], kEscapeValue);
            EXPECT_EQ(next.stream[begin + 1], 44);
        }
        if (row == previousRow) {
            sameRow = true;
            EXPECT_EQ(next.stream[rowAt], 0);
        }
        previousRow = row;
    }
    EXPECT_TRUE(column300);
    EXPECT_TRUE(sameRow);
}

TEST(RoundPlan, NextImageIsTheLastRasterTurnedWhenItIsHigherThanWide) {
    bool turned;
    rounds::ImageSize next = rounds::NextImageSize({512, 512}, 8, &turned);
    EXPECT_TRUE(turned);
    EXPECT_EQ(next.P, 519);
    EXPECT_EQ(next.Q, 71);
    next = rounds::NextImageSize(next, 8, &turned);
    EXPECT_TRUE(turned);
    EXPECT_EQ(next.P, 78);
    EXPECT_EQ(next.Q, 72);
    // 9 rows of 51 columns: already wider than high.
    next = rounds::NextImageSize({100, 8}, 2, &turned);
    EXPECT_FALSE(turned);
    EXPECT_EQ(next.P, 51);
    EXPECT_EQ(next.Q, 9);
    // As many rows as columns: turned.
    next = rounds::NextImageSize({10, 4}, 3, &turned);
    EXPECT_EQ(next.P, 6);
    EXPECT_EQ(next.Q, 6);
    EXPECT_TRUE(turned);
}

TEST(RoundPlan, RefusesLaterRoundsThatOutgrowTheFirst) {
    EXPECT_NO_THROW(rounds::CheckLaterRoundsFit({512, 512}, 8, 1000000));
    EXPECT_NO_THROW(rounds::CheckLaterRoundsFit({8, 8}, 7, 1));
    // 8 by 8 with N = 7 makes a 14 by 8 image.
    try {
        rounds::CheckLaterRoundsFit({8, 8}, 7, 2);
        ADD_FAILURE() << "not refused";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ERROR: round 1 would code a 14 by 8 image", 0), 0u) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string(e.what()).size() - 1);
    }
    // The final round's codes, read back into the image buffer.
    EXPECT_EQ(rounds::FinalRasterCells({8, 8}, 7, 1), 14 * 8);
    EXPECT_EQ(rounds::FinalRasterCells({512, 512}, 8, 2), 78L * 72);
}

}  // namespace
