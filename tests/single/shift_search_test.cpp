// The fast shift searches, one cell at a time (SearchShift) and a row at a
// time (RowSearch, as the plans search), against their plain reading: the
// same shift and the same correlation, bit for bit, over random and real
// rasters, every N from 1 to 64 (and past one lane chunk), ties, and
// correlations exactly at the coders' thresholds; both builds of the kernels.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lib/image/pgm_file.hpp"
#include "lib/stats/shift_correlation.hpp"
#include "single/directions.hpp"
#include "tests/single/plain_shift_search.hpp"
#include "tests/single/textbook_rasters.hpp"

namespace {

using single::ReferenceRaster;
using single::ShiftMatch;
using single::ProjectionBuffer;

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

bool Same(const ShiftMatch& a, const ShiftMatch& b) {
    return a.shift == b.shift && Bits(a.correlation) == Bits(b.correlation);
}

// The row form's match of cell k of row j, the row's other cells (0 ... k)
// searching with the same window.
ShiftMatch RowMatch(const ReferenceRaster& ref, const int* window, int j, int k, int shifts) {
    single::RowSearch search;
    ShiftMatch found;
    search.searchRow(
        ref, j, k + 1, shifts, [&](int, int* nb) { std::copy(window, window + kNeighbourhoodSize, nb); },
        [&](int c, const ShiftMatch& m) { found = c == k ? m : found; });
    return found;
}

// Searches every bin of a raster of row length n over `rows` rows, whose
// window is the buffer's own neighbourhood at that bin (as a coder's window
// holds the raster's cells), in the reference of row length n + 1 from
// `refStart`, and expects the plain reading's match. Returns the bins that
// found a correlation above 0.
long ExpectPlainMatches(const ProjectionBuffer& buffer, long rasterStart, int n, int rows, long refStart, long lowest,
                        int shifts, const std::string& what) {
    const ReferenceRaster own{&buffer, rasterStart, n, 0};
    const ReferenceRaster ref{&buffer, refStart, n + 1, lowest};
    long matched = 0;
    int window[kNeighbourhoodSize];
    single::RowSearch search;  // one for all rows, as a plan keeps it
    std::vector<ShiftMatch> byRow(n);
    for (int j = 0; j < rows; ++j) {
        search.searchRow(
            ref, j, n, shifts, [&](int k, int* nb) { own.neighbourhood(j, k, nb); },
            [&](int k, const ShiftMatch& m) { byRow[k] = m; });
        for (int k = 0; k < n; ++k) {
            own.neighbourhood(j, k, window);
            const ShiftMatch cell = single::SearchShift(ref, window, j, k, shifts);
            const ShiftMatch row = byRow[k];
            const ShiftMatch slow = plain::SearchShift(ref, window, j, k, shifts);
            if (!Same(cell, slow) || !Same(row, slow)) {
                ADD_FAILURE() << what << " N=" << shifts << " bin (" << j << ", " << k << "): shift " << cell.shift
                              << " correlation " << cell.correlation << ", by rows shift " << row.shift
                              << " correlation " << row.correlation << ", plain shift " << slow.shift
                              << " correlation " << slow.correlation;
                return matched;
            }
            matched += slow.correlation > 0.0;
        }
    }
    return matched;
}

struct RandomCase {
    const char* name;
    int low, high;  // cell values
};

// Few values make flat records and equal correlations (ties); wide ones
// stress the running means.
const RandomCase kRandomCases[] = {
    {"binary", 0, 1}, {"four levels", 0, 3}, {"grey", 0, 255}, {"bins", 0, 255 * 40}, {"signed wide", -(1 << 24), 1 << 24},
};

std::vector<int> Shifts() {
    std::vector<int> shifts;
    for (int N = 1; N <= 64; ++N) shifts.push_back(N);
    for (int N : {65, 130}) shifts.push_back(N);  // past one lane chunk
    return shifts;
}

TEST(ShiftSearch, MatchesThePlainReadingOnRandomRasters) {
    std::mt19937 random(11);
    for (const RandomCase& c : kRandomCases) {
        std::uniform_int_distribution<int> value(c.low, c.high);
        for (int N : Shifts()) {
            // Three slots of 97 cells: the raster in slot 1 and its reference
            // in slot 2, read past the buffer's end; a second reference at slot
            // 0 is read before the buffer's start.
            const int n = 1 + static_cast<int>(random() % 9);
            const long maxBins = 97;
            std::vector<int> cells(3 * maxBins);
            for (int& x : cells) x = value(random);
            const ProjectionBuffer buffer(cells.data(), 2, maxBins);
            const int rows = static_cast<int>(maxBins / n) + 1;
            const std::string what = std::string(c.name) + " n=" + std::to_string(n);
            ExpectPlainMatches(buffer, maxBins, n, rows, 2 * maxBins, 0, N, what + " ahead");
            ExpectPlainMatches(buffer, maxBins, n, rows, 2 * maxBins, 2 * maxBins, N, what + " causal");
            ExpectPlainMatches(buffer, maxBins, n, rows, 0, 0, N, what + " at the start");
        }
    }
}

// Rows longer than the row search's span are searched a span at a time:
// the matches on both sides of each border are the plain reading's.
TEST(ShiftSearch, RowsLongerThanASpanMatchThePlainReading) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 255 * 8);
    const int n = 2 * single::RowSearch::kSpan + 37;
    const long maxBins = 3L * (n + 1) + 5;
    std::vector<int> cells(3 * maxBins);
    for (int& x : cells) x = value(random);
    const ProjectionBuffer buffer(cells.data(), 2, maxBins);
    for (int N : {1, 2, 5, 8, 64, 65}) {
        const std::string what = "n=" + std::to_string(n);
        ExpectPlainMatches(buffer, maxBins, n, 3, 2 * maxBins, 0, N, what + " ahead");
        ExpectPlainMatches(buffer, maxBins, n, 3, 2 * maxBins, 2 * maxBins, N, what + " causal");
    }
}

TEST(ShiftSearch, MatchesThePlainReadingOnRealRasters) {
    const int P = 512, Q = 512;
    std::vector<int> image(static_cast<std::size_t>(P) * Q);
    ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", image.data(), static_cast<long>(image.size()));
    for (int N : {2, 3, 8, 17, 40, 64}) {
        const textbook_rasters::Projected pr =
            textbook_rasters::Project(image, P, Q, N, single::DirectionSet::Consecutive);
        std::vector<int> cells = pr.cells;
        const ProjectionBuffer buffer(cells.data(), N, pr.maxBins);
        // The first projection from the second and the last but one from the
        // last, each over the first rows of its raster and rows in the middle
        // read causally.
        for (int i : {0, N - 2}) {
            const int n = single::AbsoluteRowLength(pr.params[i]);
            const long start = buffer.slotStart(i);
            const long refStart = buffer.slotStart(i + 1);
            const int middle = Q / 2;
            const std::string what = "camera N=" + std::to_string(N) + " projection " + std::to_string(i);
            EXPECT_GT(ExpectPlainMatches(buffer, start, n, 6, refStart, 0, N, what + " top"), 0) << what;
            const long rowStart = start + static_cast<long>(middle) * n;
            EXPECT_GT(ExpectPlainMatches(buffer, rowStart, n, 6, refStart + middle * (n + 1L), refStart, N,
                                         what + " middle"),
                      0)
                << what;
        }
    }
}

// A reference whose rows repeat with period 2 matches at shifts m and m + 2
// alike: the smaller one is kept.
TEST(ShiftSearch, TiesKeepTheSmallerShift) {
    for (int N = 2; N <= 64; ++N) {
        const int n = 5;
        std::vector<int> cells(4 * 64);
        for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = (c % 2) * 10 + static_cast<int>(c % 3 == 0);
        const ProjectionBuffer buffer(cells.data(), 3, 64);
        for (int k = 0; k < n; ++k) {
            for (int j : {2, 3}) {
                // The window: the reference neighbourhood at shift 1 (ties at 1, 3, 5 ...).
                int window[kNeighbourhoodSize];
                const ReferenceRaster ref{&buffer, 128, n + 1, 0};
                ref.neighbourhood(j, k - 1, window);
                const ShiftMatch slow = plain::SearchShift(ref, window, j, k, N);
                EXPECT_TRUE(Same(single::SearchShift(ref, window, j, k, N), slow)) << "N=" << N << " j=" << j << " k=" << k;
                EXPECT_TRUE(Same(RowMatch(ref, window, j, k, N), slow)) << "N=" << N << " j=" << j << " k=" << k;
            }
        }
    }
}

// Records whose CrossCorrelation is exactly one of the coders' thresholds:
// stdcode's 0.5, the context coder's N / (N + 1) for N = 2 and 4, lococode's
// (N - 1) / N for N = 4 and 8. The candidate is placed at shift 0 of a
// reference otherwise flat.
struct ThresholdCase {
    double threshold;
    int window[kNeighbourhoodSize];
    int candidate[kNeighbourhoodSize];
};

const ThresholdCase kThresholdCases[] = {
    {0.5, {1, 2, 0, 1, 2, 3, 3, 3, 0, 2, 1, 3, 0}, {1, 0, 0, 0, 3, 1, 0, 1, 0, 1, 0, 2, 0}},
    {2.0 / 3.0, {1, 2, 3, 0, 1, 1, 0, 1, 0, 2, 3, 2, 3}, {1, 3, 1, 0, 1, 2, 0, 0, 1, 2, 3, 3, 2}},
    {0.75, {1, 1, 2, 2, 2, 3, 1, 3, 2, 1, 2, 3, 2}, {1, 1, 1, 3, 2, 3, 0, 2, 1, 1, 2, 3, 1}},
    {0.8, {1, 0, 3, 2, 0, 3, 2, 1, 0, 3, 1, 1, 2}, {1, 1, 3, 1, 1, 2, 2, 1, 1, 3, 2, 1, 2}},
    {0.875, {1, 2, 1, 2, 2, 0, 2, 0, 3, 2, 1, 0, 1}, {1, 1, 1, 2, 2, 0, 3, 0, 3, 3, 1, 0, 0}},
};

// Writes a neighbourhood record into a reference raster at (j, t), the
// inverse of ReferenceRaster::neighbourhood for j >= 2.
void PlaceRecord(std::vector<int>& cells, long start, int n, int j, long t, const int* nb) {
    auto at = [&](int row, long column) -> int& { return cells[start + static_cast<long>(row) * n + column]; };
    at(j, t - 1) = nb[kW];
    at(j, t - 2) = nb[kWW];
    for (int o = -2; o <= 2; ++o) {
        at(j - 1, t + o) = nb[kN - o];
        at(j - 2, t + o) = nb[kNN - o];
    }
}

TEST(ShiftSearch, CorrelationsExactlyAtTheThresholdsMatch) {
    for (const ThresholdCase& c : kThresholdCases) {
        double slope;
        ASSERT_EQ(CrossCorrelation(c.window, c.candidate, &slope, 12), c.threshold) << "the case's premise";
        const int n = 60, j = 3, k = 50;
        std::vector<int> cells(6 * (n + 1), 7);
        PlaceRecord(cells, 0, n + 1, j, k, c.candidate);
        const ProjectionBuffer buffer(cells.data(), 5, n + 1);
        const ReferenceRaster ref{&buffer, 0, n + 1, 0};
        EXPECT_EQ(single::SearchShift(ref, c.window, j, k, 1).correlation, c.threshold) << c.threshold;
        EXPECT_EQ(RowMatch(ref, c.window, j, k, 1).correlation, c.threshold) << c.threshold;
        for (int N = 2; N <= 50; ++N) {
            const ShiftMatch slow = plain::SearchShift(ref, c.window, j, k, N);
            EXPECT_TRUE(Same(single::SearchShift(ref, c.window, j, k, N), slow)) << c.threshold << " N=" << N;
            EXPECT_TRUE(Same(RowMatch(ref, c.window, j, k, N), slow)) << c.threshold << " N=" << N;
        }
    }
}

// Both builds of the lane kernel give CrossCorrelation for every lane.
TEST(ShiftCorrelation, BothBuildsMatchCrossCorrelation) {
    using namespace shift_correlation;
    std::mt19937 random(3);
    for (const RandomCase& c : kRandomCases) {
        std::uniform_int_distribution<int> value(c.low, c.high);
        for (int lanes = 1; lanes <= kLaneChunk; ++lanes) {
            int window[kNeighbourhoodSize];
            for (int& x : window) x = value(random);
            std::vector<int> rows(3 * kRowStride);
            for (int& x : rows) x = value(random);
            std::vector<double> baseline(kLaneChunk), avx2(kLaneChunk);
            CorrelationsBaseline(window, rows.data(), lanes, baseline.data());
            if (HasAvx2()) CorrelationsAvx2(window, rows.data(), lanes, avx2.data());
            for (int l = 0; l < lanes; ++l) {
                // Lane l's record, read from the rows as the kernel's layout says.
                int candidate[kNeighbourhoodSize] = {1};
                candidate[kW] = rows[l + 3];
                candidate[kWW] = rows[l + 4];
                for (int o = -2; o <= 2; ++o) {
                    candidate[kN - o] = rows[kRowStride + l + 2 - o];
                    candidate[kNN - o] = rows[2 * kRowStride + l + 2 - o];
                }
                double slope;
                const double expected = CrossCorrelation(window, candidate, &slope, 12);
                EXPECT_EQ(Bits(baseline[l]), Bits(expected)) << c.name << " lanes=" << lanes << " lane " << l;
                if (HasAvx2()) {
                    EXPECT_EQ(Bits(avx2[l]), Bits(expected)) << c.name << " lanes=" << lanes << " lane " << l;
                }
            }
        }
    }
}

// Both builds of the row kernels give CrossCorrelation for every window and
// candidate: candidate sides from random reversed rows, window sides from
// random records, every window against every run of candidates.
TEST(ShiftCorrelation, BothBuildsOfTheRowKernelsMatchCrossCorrelation) {
    using namespace shift_correlation;
    using Sides = void (*)(const int*, long, int, double*, long);
    using Windows = void (*)(const int*, int, double*, long);
    using Cross = void (*)(const double*, long, const double*, long, int, double*);
    struct Build {
        const char* name;
        Sides candidates;
        Windows windows;
        Cross cross;
    };
    std::vector<Build> builds = {{"baseline", CandidateSidesBaseline, WindowSidesBaseline, CrossCorrelationsBaseline}};
    if (HasAvx2()) builds.push_back({"avx2", CandidateSidesAvx2, WindowSidesAvx2, CrossCorrelationsAvx2});
    std::mt19937 random(5);
    const int positions = 24, cells = 8;  // whole vectors
    const long rowStride = positions + 4;
    for (const RandomCase& c : kRandomCases) {
        std::uniform_int_distribution<int> value(c.low, c.high);
        std::vector<int> rows(3 * rowStride), windows(cells * SearchRow::kRecord);
        for (int& x : rows) x = value(random);
        for (int& x : windows) x = value(random);
        for (const Build& build : builds) {
            std::vector<double> candidateSides(kCells * positions), windowSides(kCells * cells);
            build.candidates(rows.data(), rowStride, positions, candidateSides.data(), positions);
            build.windows(windows.data(), cells, windowSides.data(), cells);
            for (int k = 0; k < cells; ++k) {
                for (int lanes = 1; lanes <= positions; ++lanes) {
                    std::vector<double> out(positions);
                    const int first = positions - (lanes + kLaneBlock - 1) / kLaneBlock * kLaneBlock;
                    build.cross(windowSides.data() + k, cells, candidateSides.data() + first, positions, lanes,
                                out.data());
                    for (int l = 0; l < lanes; ++l) {
                        const int q = first + l;
                        int candidate[kNeighbourhoodSize] = {1};
                        candidate[kW] = rows[q + 3];
                        candidate[kWW] = rows[q + 4];
                        for (int o = -2; o <= 2; ++o) {
                            candidate[kN - o] = rows[rowStride + q + 2 - o];
                            candidate[kNN - o] = rows[2 * rowStride + q + 2 - o];
                        }
                        double slope;
                        const double expected =
                            CrossCorrelation(windows.data() + k * SearchRow::kRecord, candidate, &slope, 12);
                        ASSERT_EQ(Bits(out[l]), Bits(expected))
                            << build.name << " " << c.name << " window " << k << " candidate " << q;
                    }
                }
            }
        }
    }
}

}  // namespace
