// ctxcodec's coder: the stream layout, the values against a plain reading of
// the coding rules, and a decoder built from the coder's own per-bin rules
// over a buffer that starts out holding garbage. A coder that read a cell a
// decoder cannot have yet, or a stream that does not give back its values,
// makes the rebuilt bins differ from the projections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_rules.hpp"
#include "lib/fatal.hpp"
#include "lib/predict/loco_gap.hpp"
#include "lib/predict/residual_map.hpp"
#include "lib/stats/statistics.hpp"
#include "tests/context/projected.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace context_testing;
using testing_support::WorkDir;

std::vector<int> MakeImage(const Case& c) { return KindImage(c.kind, c.P, c.Q, 11, 3); }

// One round of the stream, taken apart by its layout.
struct Round {
    std::vector<std::vector<int>> values;  // projections 0 .. N-2
    int escapes = 0;                       // 1000s before those values
    std::vector<int> last;                 // flag = 0: the last projection's values
    int lastEscapes = 0;
    std::vector<ListEntry> list;           // flag != 0, rows made absolute again
    long listInts = 0;                     // ints of the entries, brackets not counted
    bool closedBy1001 = false;             // flag != 0: the list was empty
};

int EscapesBefore(const std::vector<int>& stream, long position) {
    int count = 0;
    while (stream[position + count] == kEscapeValue) ++count;
    return count;
}

void TakeApart(const std::vector<int>& stream, long start, long end, Projected& pr, int flag, Round& round) {
    long at = start;
    for (int i = 0; i < pr.N - 1; ++i) {
        round.values.emplace_back();
        for (long k = 0; k < pr.raster(i).cells; ++k) {
            ASSERT_LT(at, end) << "projection " << i;
            round.escapes += EscapesBefore(stream, at);
            round.values.back().push_back(ReadValueForward(stream.data(), end, at));
        }
        ASSERT_LT(at, end);
        ASSERT_EQ(stream[at], kProjectionEnd) << "projection " << i << " is closed by 1001";
        ++at;
    }
    if (flag == 0) {
        for (long k = 0; k < pr.raster(pr.N - 1).cells; ++k) {
            round.lastEscapes += EscapesBefore(stream, at);
            round.last.push_back(ReadValueForward(stream.data(), end, at));
        }
        ASSERT_EQ(at, end) << "nothing follows the last projection";
        return;
    }
    ASSERT_LT(at, end);
    if (stream[at] == kProjectionEnd) {
        round.closedBy1001 = true;
        ASSERT_EQ(at + 1, end);
        return;
    }
    ASSERT_EQ(stream[at], kListBracket);
    ++at;
    int row = 0;
    while (at < end && stream[at] != kListBracket) {
        const long before = at;
        const int column = ReadValueForward(stream.data(), end, at);
        row += ReadValueForward(stream.data(), end, at);
        round.listInts += at - before;
        round.list.push_back(ListEntry{column, row});
    }
    ASSERT_LT(at, end);
    EXPECT_EQ(at + 1, end) << "the closing 999 ends the round";
}

// The codes of the last projection as the next image carries them: grey
// levels folded back, plus 256 for every list entry of the bin.
std::vector<int> RestoredCodes(std::vector<int> image, const Round& round, int p) {
    redoCALICGreyLevels(image.data(), static_cast<long>(image.size()));
    for (const ListEntry& entry : round.list) image[static_cast<long>(entry.row) * p + entry.column] += kEscapeStep;
    return image;
}

constexpr int kUnknown = 7777;

// Rebuilds every raster from the codes, last projection first, with nothing
// but the coder's rules and what has already been rebuilt.
std::vector<int> Decode(Projected& pr, const Round& round, const std::vector<int>& lastCodes) {
    using namespace context;
    std::vector<int> decoded(pr.cells.size(), kUnknown);
    const single::ProjectionBuffer buffer(decoded.data(), pr.N, pr.maxBins);
    const int N = pr.N, s = 255 * N;
    {
        const single::Raster r = single::RasterOf(buffer, pr.params.data(), N - 1, pr.rows, pr.params[N - 1].p);
        LastProjectionModel<CodecForm> model(r.n);
        CodedRaster<true> raster{&buffer, r.start, r.n, r.start};
        long k = 0;
        for (int e = 0; e < r.rows; ++e) {
            model.startRow();
            for (int f = 0; f < r.cellsInRow(e); ++f) {
                raster.current = r.index(e, f);
                int index;
                const int prediction = LastStreamPrediction<CodecForm>(raster, model, e, f, N, 0, &index);
                const int residual = UnmapError(lastCodes[k++], prediction, s);
                model.learn(f, residual, index);
                decoded[raster.current] = prediction + residual;
            }
        }
    }
    for (int i = N - 2; i >= 0; --i) {
        const single::Raster r = single::RasterOf(buffer, pr.params.data(), i, pr.rows, pr.params[i].p);
        const single::ReferenceRaster ref = ReferenceOf<true>(buffer, i, r.n);
        CodedRaster<true> raster{&buffer, r.start, r.n, r.start};
        long k = 0;
        for (int e = 0; e < r.rows; ++e) {
            for (int f = 0; f < r.cellsInRow(e); ++f) {
                raster.current = r.index(e, f);
                const int prediction = InterStreamPrediction<CodecForm>(raster, ref, e, f, N);
                decoded[raster.current] = prediction + UnmapError(round.values[i][k++], prediction, s);
            }
        }
    }
    return decoded;
}

struct Coded {
    std::vector<int> stream;
    long size = 0;
    std::vector<int> image;  // flag != 0
    std::string output;
};

Coded Code(Projected& pr, int flag, long position = 0) {
    Coded coded;
    coded.stream.assign(static_cast<std::size_t>(position), 5);
    const int p = pr.params[pr.N - 1].p;
    coded.image.assign(static_cast<std::size_t>(p) * pr.rows, -1);
    ::testing::internal::CaptureStdout();
    coded.size = ctxcodec::inter_CONTEXT_prediction(coded.image.data(), static_cast<long>(coded.image.size()),
                                                    coded.stream, position, pr.cells.data(), pr.params.data(),
                                                    pr.N, pr.rows, pr.maxBins, flag);
    std::fflush(stdout);
    coded.output = ::testing::internal::GetCapturedStdout();
    return coded;
}

std::string ReportLine(int extra, long last, long bytes) {
    char line[80];
    std::snprintf(line, sizeof line, "extra = %4d, last = %4ld (%4ld bytes)\n", extra, last, bytes);
    return line;
}

class CodecCoder : public ::testing::TestWithParam<Case> {};

// The final round: N - 1 projections closed by 1001, then the last one's
// values; everything decodes back to the projected bins.
TEST_P(CodecCoder, FinalRoundLaysOutAndDecodesEveryBin) {
    const Case c = GetParam();
    Projected pr = Project(MakeImage(c), c.P, c.Q, c.N);
    const std::vector<int> before = pr.cells;
    const Coded coded = Code(pr, 0);
    EXPECT_EQ(pr.cells, before) << "the projections are only read";
    Round round;
    TakeApart(coded.stream, 0, coded.size, pr, 0, round);
    if (HasFatalFailure()) return;
    EXPECT_EQ(coded.output, ReportLine(round.escapes, round.lastEscapes, round.lastEscapes));
    ExpectRastersRebuilt(pr, Decode(pr, round, round.last));
}

// A round that continues: the last projection's codes become the next image,
// grey levels 0 .. 255 that give the codes back with 256 per list entry.
TEST_P(CodecCoder, NextImageAndListGiveBackTheLastProjection) {
    const Case c = GetParam();
    Projected pr = Project(MakeImage(c), c.P, c.Q, c.N);
    WorkDir dir;
    InFolder inside(dir.path());
    const Coded coded = Code(pr, 1);
    Round round;
    TakeApart(coded.stream, 0, coded.size, pr, 1, round);
    if (HasFatalFailure()) return;
    const int p = pr.params[pr.N - 1].p;
    for (int v : coded.image) ASSERT_TRUE(v >= 0 && v <= 255) << v;
    EXPECT_EQ(round.closedBy1001, round.list.empty());

    // The list is in raster order and each entry is printed as it is made.
    std::string lines;
    for (std::size_t k = 0; k < round.list.size(); ++k) {
        char line[40];
        std::snprintf(line, sizeof line, "x = %4d, y = %4d\n", round.list[k].column, round.list[k].row);
        lines += line;
        if (k > 0) {
            const long here = static_cast<long>(round.list[k].row) * p + round.list[k].column;
            const long previous = static_cast<long>(round.list[k - 1].row) * p + round.list[k - 1].column;
            EXPECT_GE(here, previous);
        }
    }
    EXPECT_EQ(coded.output,
              lines + ReportLine(round.escapes, static_cast<long>(round.list.size()), round.listInts));

    // The same projections coded as a final round give the same codes.
    const Coded final = Code(pr, 0);
    Round finalRound;
    TakeApart(final.stream, 0, final.size, pr, 0, finalRound);
    const std::vector<int> restored = RestoredCodes(coded.image, round, p);
    for (std::size_t k = 0; k < finalRound.last.size(); ++k) ASSERT_EQ(restored[k], finalRound.last[k]) << k;
    ExpectRastersRebuilt(pr, Decode(pr, round, restored));

    const testing_support::PgmContents file = testing_support::ReadPgmText(dir / "output/2nd-last-proj.pgm");
    EXPECT_EQ(file.width, p);
    EXPECT_EQ(file.height, pr.rows);
    ASSERT_EQ(file.samples.size(), coded.image.size());
    for (std::size_t k = 0; k < coded.image.size(); ++k) ASSERT_EQ(file.samples[k], coded.image[k]);
}

INSTANTIATE_TEST_SUITE_P(
    Images, CodecCoder,
    ::testing::Values(Case{"smooth_n2", Kind::Smooth, 40, 24, 2}, Case{"smooth_n4", Kind::Smooth, 64, 48, 4},
                      Case{"smooth_n8", Kind::Smooth, 64, 48, 8}, Case{"noise_n3", Kind::Noise, 33, 20, 3},
                      Case{"noise_n5", Kind::Noise, 40, 40, 5}, Case{"noise_n8", Kind::Noise, 48, 32, 8},
                      Case{"noise_n12", Kind::Noise, 30, 16, 12}, Case{"flat0", Kind::Flat0, 32, 20, 4},
                      Case{"flat255", Kind::Flat255, 32, 20, 6}, Case{"stripes", Kind::Stripes, 45, 30, 5},
                      // Row lengths of 2: the NEE and NE cells fall on the bin itself.
                      Case{"short_rows", Kind::Noise, 10, 8, 5}, Case{"shortest_rows", Kind::Smooth, 12, 12, 11},
                      Case{"tiny", Kind::Noise, 3, 3, 2}, Case{"wide", Kind::Noise, 640, 4, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Noise with N = 8 (s = 2040) needs escapes repeated: after one, a value
// could still read as a reserved one.
TEST(CodecCoderStream, LargeValuesRepeatTheEscape) {
    Projected pr = Project(testing_support::NoiseImage(48, 32, 11), 48, 32, 8);
    const Coded coded = Code(pr, 0);
    bool repeated = false;
    for (long k = 0; k + 1 < coded.size; ++k)
        repeated = repeated || (coded.stream[k] == kEscapeValue && coded.stream[k + 1] == kEscapeValue);
    EXPECT_TRUE(repeated);
    for (long k = 0; k < coded.size; ++k)
        EXPECT_TRUE(coded.stream[k] < kListBracket || coded.stream[k] == kEscapeValue ||
                    coded.stream[k] == kProjectionEnd)
            << k;
}

// Columns above 255 are escaped in the list (a column of 300 as 1000, 44),
// and a bin that loses 256 more than once is listed once per 256, the
// repeated entry having row difference 0.
TEST(CodecCoderStream, ListEscapesColumnsAndRepeatsEntries) {
    Projected pr = Project(testing_support::NoiseImage(640, 4, 11), 640, 4, 2);
    ASSERT_EQ(pr.params[1].p, 321);
    WorkDir dir;
    InFolder inside(dir.path());
    const Coded coded = Code(pr, 1);
    Round round;
    TakeApart(coded.stream, 0, coded.size, pr, 1, round);
    bool wideColumn = false;
    for (const ListEntry& entry : round.list) wideColumn = wideColumn || entry.column > 255;
    EXPECT_TRUE(wideColumn);
    // The first bin holds one dark or bright pixel and is predicted 255: its
    // code lies far from it unless the pixel is near 255.
    Projected corner = Project(testing_support::FlatImage(12, 8, 0), 12, 8, 3);
    const Coded dark = Code(corner, 1);
    Round darkRound;
    TakeApart(dark.stream, 0, dark.size, corner, 1, darkRound);
    ASSERT_GE(darkRound.list.size(), 2u);
    // s / 2 = 382 predicted for a bin of 0: the code 764 loses 256 twice.
    EXPECT_EQ(darkRound.list[0].column, 0);
    EXPECT_EQ(darkRound.list[1].column, 0);
    EXPECT_EQ(darkRound.list[1].row, 0);
    EXPECT_EQ(RestoredCodes(dark.image, darkRound, corner.params[2].p)[0], 764);
    EXPECT_EQ(dark.image[0], 127 - (764 - 512) / 2) << "252 folded to a grey level";
    // In the stream: 999, column 0, row 0, column 0, row difference 0, ...
    const long listStart = dark.size - 2 - darkRound.listInts;
    EXPECT_EQ(dark.stream[listStart], kListBracket);
    EXPECT_EQ(std::vector<int>(dark.stream.begin() + listStart + 1, dark.stream.begin() + listStart + 5),
              (std::vector<int>{0, 0, 0, 0}));
}

// A last projection with no code above 255 leaves 1001 alone after the
// projections: with N = 2 the first bin is predicted s / 2 = 255, close to a
// corner of 160, and the other bins of an image of 100 differ from their
// neighbours by 100 at most.
TEST(CodecCoderStream, EmptyListIsTheSingleValue1001) {
    std::vector<int> image = testing_support::FlatImage(12, 8, 100);
    image[0] = 160;
    Projected pr = Project(image, 12, 8, 2);
    WorkDir dir;
    InFolder inside(dir.path());
    const Coded coded = Code(pr, 1);
    Round round;
    TakeApart(coded.stream, 0, coded.size, pr, 1, round);
    EXPECT_TRUE(round.closedBy1001);
    EXPECT_EQ(coded.stream[coded.size - 1], kProjectionEnd);
    EXPECT_EQ(coded.stream[coded.size - 2], kProjectionEnd);
    EXPECT_EQ(coded.size, pr.raster(0).cells + round.escapes + 2);
}

// Writing from a position keeps what lies before it and counts only the
// round's own ints.
TEST(CodecCoderStream, AppendsAfterEarlierRounds) {
    Projected pr = Project(testing_support::SmoothImage(30, 20), 30, 20, 4);
    const Coded alone = Code(pr, 0);
    const Coded after = Code(pr, 0, 17);
    EXPECT_EQ(after.size, alone.size);
    for (long k = 0; k < 17; ++k) EXPECT_EQ(after.stream[k], 5);
    EXPECT_TRUE(std::equal(alone.stream.begin(), alone.stream.begin() + alone.size, after.stream.begin() + 17));
}

TEST(CodecCoderStream, RefusesAnImageBufferTooSmallForTheNextImage) {
    Projected pr = Project(testing_support::SmoothImage(30, 20), 30, 20, 4);
    std::vector<int> stream, image(10);
    EXPECT_THROW(ctxcodec::inter_CONTEXT_prediction(image.data(), 10, stream, 0, pr.cells.data(), pr.params.data(),
                                                    pr.N, pr.rows, pr.maxBins, 1),
                 FatalError);
}

// Plain reading of the rules for projections 0 .. N-2: reference bin in rows
// 0 and 1 and in row 2 up to column N, else GAP corrected from the best shift
// when it correlates above N / (N + 1). Index arithmetic written out afresh.
int TextbookInterPrediction(const Projected& pr, int i, int e, int f) {
    const int N = pr.N;
    const long n = pr.params[i].p, start = i * pr.maxBins, refStart = (i + 1) * pr.maxBins;
    const long current = start + e * n + f;
    auto own = [&](long c) { return (c >= start && c < current) ? pr.cells[c] : 0; };
    auto ref = [&](long row, long col) {
        const long c = refStart + row * (n + 1) + col;
        return (c >= refStart && c < static_cast<long>(pr.cells.size())) ? pr.cells[c] : 0;
    };
    auto clamp = [&](long v) { return static_cast<int>(std::min<long>(std::max<long>(v, 0), 255L * N)); };
    if (e < 2 || (e == 2 && f <= N)) return clamp(ref(e, f));
    const long offsets[13][2] = {{0, 0},  {0, -1},  {0, -2},  {-1, 2},  {-1, 1},  {-1, 0}, {-1, -1},
                                 {-1, -2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}};
    int cur[13], shifted[13];
    for (int k = 0; k < 13; ++k) cur[k] = k == 0 ? 1 : own(current + offsets[k][0] * n + offsets[k][1]);
    double best = 0.0;
    int bestShift = 0;
    for (int m = 0; m < N; ++m) {
        for (int k = 0; k < 13; ++k) shifted[k] = k == 0 ? 1 : ref(e + offsets[k][0], f - m + offsets[k][1]);
        double slope;
        const double c = CrossCorrelation(cur, shifted, &slope, 12);
        if (c > best) {
            best = c;
            bestShift = m;
        }
    }
    if (best <= static_cast<double>(N) / (N + 1)) return clamp(predict_GAP(cur));
    for (int k = 0; k < 13; ++k) shifted[k] = k == 0 ? 1 : ref(e + offsets[k][0], f - bestShift + offsets[k][1]);
    return clamp(static_cast<long>(predict_GAP(cur)) + ref(e, f - bestShift) - predict_GAP(shifted));
}

TEST(CodecCoderValues, MatchAPlainReadingOfTheRules) {
    for (const Case& c : {Case{"smooth", Kind::Smooth, 64, 48, 4}, Case{"stripes", Kind::Stripes, 45, 30, 5},
                          Case{"noise", Kind::Noise, 30, 20, 3}}) {
        Projected pr = Project(MakeImage(c), c.P, c.Q, c.N);
        const Coded coded = Code(pr, 0);
        Round round;
        TakeApart(coded.stream, 0, coded.size, pr, 0, round);
        const int s = 255 * c.N;
        for (int i = 0; i < c.N - 1; ++i) {
            const int n = pr.params[i].p;
            for (long k = 0; k < static_cast<long>(round.values[i].size()); ++k) {
                const int e = static_cast<int>(k / n), f = static_cast<int>(k % n);
                const int prediction = TextbookInterPrediction(pr, i, e, f);
                const int bin = pr.cells[i * pr.maxBins + k];
                ASSERT_EQ(round.values[i][k], remap_bounded::remapError(bin - prediction, prediction, s))
                    << c.name << " projection " << i << " at (" << e << ", " << f << ")";
            }
        }
        // The last projection: s / 2 first, then the bin before it through row 1, column 0.
        const long last = (c.N - 1) * pr.maxBins;
        const int n = pr.params[c.N - 1].p;
        EXPECT_EQ(round.last[0], remap_bounded::remapError(pr.cells[last] - s / 2, s / 2, s));
        for (int f = 1; f <= n; ++f) {
            const int prediction = std::min(pr.cells[last + f - 1], s);
            EXPECT_EQ(round.last[f], remap_bounded::remapError(pr.cells[last + f] - prediction, prediction, s));
        }
        const int W = pr.cells[last + n], N = pr.cells[last + 1], NW = pr.cells[last];
        const int loco = predict_LOCO(W, N, NW);
        EXPECT_EQ(round.last[n + 1], remap_bounded::remapError(pr.cells[last + n + 1] - loco, loco, s));
    }
}

}  // namespace
