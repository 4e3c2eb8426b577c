// The in-place context coders (ctxcode INTRA and INTER, ctxrounds2) against a
// plain reading of their rules over the textbook rasters: window moves cell by
// cell, reference cells from an untouched copy, cells outside the buffer or
// before the window reading 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "lib/predict/calic.hpp"
#include "lib/predict/loco_gap.hpp"
#include "lib/predict/residual_map.hpp"
#include "tests/context/projected.hpp"
#include "tests/single/textbook_rasters.hpp"

namespace {

using textbook_rasters::Rasters;

// Recomputes cell by cell what the in-place coders must leave in the projection buffer, then
// compares the buffer, the printed line and the side data with the coder's own. TextbookContext
// goes through the rasters in order: fromNext codes a projection from its reference, byItself
// codes one from its own cells, and run picks which projections take which path. Both put codes
// into the same output and tallies into one Expected. The tests take the expected result before
// calling the coder, because the coder overwrites the cells it is given.
enum class Coder { Intra, Inter, Rounds2 };

struct Expected {
    std::vector<int> cells;
    // Counts codes still above 255 when stored (outliers), and codes from fromNext that Rounds2
    // lowered by 256 (extra). Codes lowered in byItself go to the list instead, with their
    // position.
    int outliers = 0, extra = 0;
    std::vector<ListEntry> list;
};

class TextbookContext {
public:
    TextbookContext(const textbook_rasters::Projected& pr, int rows, Coder coder)
        : t_(pr), rows_(rows), coder_(coder), N_(pr.N), s_(255 * pr.N) {}

    Expected run() {
        if (coder_ == Coder::Intra) {
            // One table serves all projections in turn, so the statistics gathered in projection 0
            // still steer the predictions in projection N - 1. A fresh table per projection would
            // change the codes.
            std::vector<NarrowContext> table(kCalicContexts, NarrowContext{});
            for (int i = 0; i < N_; ++i) byItself(i, 128.0 * N_, table, false);
        } else {
            // Stops before the last projection, which has no next one to refer to and is coded by
            // itself below. With N = 1 the loop does nothing.
            for (int r = 0; r + 1 < N_; ++r) fromNext(r);
            std::vector<NarrowContext> table(kCalicContexts, NarrowContext{});
            // The first cell's starting guess differs by coder: for N = 3, Rounds2 begins at 765 /
            // 2 = 382 and Inter at 384.
            byItself(N_ - 1, coder_ == Coder::Rounds2 ? s_ / 2 : 128 * N_, table, coder_ == Coder::Rounds2);
        }
        result_.cells = t_.out();
        return result_;
    }

private:
    int map(long e, int prediction) const {
        return coder_ == Coder::Inter || coder_ == Coder::Intra
                   ? remap_unbounded::remapError(static_cast<int>(e), prediction)
                   : remap_bounded::remapError(static_cast<int>(e), prediction, s_);
    }

    void fromNext(int r) {
        // The correlation a match must exceed before the reference may correct a prediction; it
        // tightens as N grows, from 0.8 for N = 4 to about 0.89 for N = 8.
        const double threshold = static_cast<double>(N_) / (N_ + 1);
        const int n = t_.n(r);
        t_.forEachCell(r, rows_, 3, [&](int j, int k, long index) {
            long prediction;
            if (j == 0) {
                prediction = t_.ref(r, 0, k);
            } else {
                int nb[13];
                t_.windowRecord(n, k, nb);
                const textbook_rasters::Shift s = t_.search(r, j, k, nb);
                const long t = k - s.shift;
                // Row 1 has a single row above it, so it uses LOCO's three neighbours; GAP also
                // looks two rows up and has to wait for row 2.
                if (j == 1) {
                    prediction = predict_LOCO(nb[kW], nb[kN], nb[kNW]);
                    // Adds the error the same predictor makes at the matched reference cell. If
                    // LOCO gives 100 here and the reference cell is 7 above its own LOCO value,
                    // the prediction becomes 107.
                    if (s.best > threshold)
                        prediction += t_.ref(r, 1, t) - predict_LOCO(t_.ref(r, 1, t - 1), t_.ref(r, 0, t), t_.ref(r, 0, t - 1));
                } else {
                    prediction = predict_GAP(nb);
                    if (s.best > threshold) {
                        int shifted[13];
                        t_.refRecord(r, j, t, shifted);
                        prediction += t_.ref(r, j, t) - predict_GAP(shifted);
                    }
                }
            }
            const int clamped = t_.Clamp(prediction);
            int code = 0;
            // Cells of the raster past the projection's last bin keep code 0 and touch no tally.
            if (index - t_.start(r) < t_.bins(r)) {
                code = map(static_cast<long>(t_.orig(index)) - clamped, clamped);
                // Lowers the code only once: 300 becomes 44 and counts as extra, while 600 becomes
                // 344 and counts as extra and as an outlier too.
                if (coder_ == Coder::Rounds2 && code > 255) code -= 256, ++result_.extra;
                if (code > 255) ++result_.outliers;
            }
            t_.outCell(index) = code;
        });
    }

    // Codes every raster cell, with no cut at the bin count as in fromNext. Only Rounds2 sets
    // lists, which moves the excess of large codes into the list.
    void byItself(int i, double first, std::vector<NarrowContext>& table, bool lists) {
        const int n = t_.n(i);
        t_.forEachCell(i, rows_, 3, [&](int j, int k, long index) {
            double prediction;
            if (j == 0) {
                // Row 0 has only the cell to the left, at 2n + k - 1 in a window whose current row
                // begins at 2n.
                prediction = k == 0 ? first : t_.w(2 * n + k - 1);
            } else if (j == 1) {
                prediction = predict_LOCO(t_.w(2 * n + k - 1), t_.w(n + k), t_.w(n + k - 1));
            } else {
                int nb[13];
                t_.windowRecord(n, k, nb);
                // Takes the codes already stored to the left and above as context, so cells must
                // be coded in raster order. Under Rounds2 these are the codes after 256 was taken
                // off. The true value is passed along with the table.
                prediction = calic_in_place::predict_CALIC_values(nb, t_.outAt(index - 1), t_.outAt(index - n),
                                                                  t_.orig(index), table.data());
            }
            // Rounds halves up, then limits to 0 .. 255 N, so 382.5 becomes 383 and the mapping
            // gets a prediction within the range of a bin.
            prediction = std::min(std::max(std::floor(prediction + 0.5), 0.0), static_cast<double>(s_));
            const int predicted = static_cast<int>(prediction);
            int code = map(static_cast<long>(t_.orig(index)) - predicted, predicted);
            if (lists && code > 255) {
                code -= 256;
                result_.list.push_back(ListEntry{k, j});
            }
            if (code > 255) ++result_.outliers;
            t_.outCell(index) = code;
        });
    }

    Rasters t_;
    int rows_;
    Coder coder_;
    int N_, s_;
    Expected result_;
};

struct Case {
    const char* name;
    int P, Q, N;
    bool noise;
};

textbook_rasters::Projected ZeroTailed(const Case& c) {
    const std::vector<int> image =
        c.noise ? testing_support::NoiseImage(c.P, c.Q, 5) : testing_support::SmoothImage(c.P, c.Q);
    context_testing::Projected pr = context_testing::Project(image, c.P, c.Q, c.N);
    // The row count is not carried over, so each test works it out again as Q + N - 1.
    return textbook_rasters::Projected{pr.N, pr.maxBins, pr.params, pr.cells};
}

std::string Captured(const std::function<void()>& call) {
    ::testing::internal::CaptureStdout();
    call();
    // Pushes out buffered text before the capture is read; otherwise the line could be missing
    // from the result.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

class InPlaceCoders : public ::testing::TestWithParam<Case> {};

// One of ctxcode's coders against the plain reading: the coded slots, and
// the outlier line it prints.
using InPlaceCoder = void (*)(int*, const ProjParam*, int, int, long, const Outputs&, ContextCounts*);

void ExpectCtxcodeMatches(const Case& c, Coder coder, InPlaceCoder predict) {
    textbook_rasters::Projected pr = ZeroTailed(c);
    const int rows = c.Q + c.N - 1;
    const Expected expected = TextbookContext(pr, rows, coder).run();
    ContextCounts counts;
    const std::string output = Captured([&] {
        // Outputs::Standard() sends the outlier line to stdout, where Captured picks it up.
        predict(pr.cells.data(), pr.params.data(), pr.N, rows, pr.maxBins, Outputs::Standard(), &counts);
    });
    EXPECT_EQ(pr.cells, expected.cells);
    EXPECT_EQ(output, "there are " + std::to_string(expected.outliers) + " outliers > 255\n");
    EXPECT_EQ(counts.outliers, expected.outliers);
}

TEST_P(InPlaceCoders, CtxcodeIntraMatchesThePlainReading) {
    ExpectCtxcodeMatches(GetParam(), Coder::Intra, intra_CONTEXT_prediction);
}

TEST_P(InPlaceCoders, CtxcodeInterMatchesThePlainReading) {
    ExpectCtxcodeMatches(GetParam(), Coder::Inter, ctxcode::inter_CONTEXT_prediction);
}

TEST_P(InPlaceCoders, Ctxrounds2MatchesThePlainReadingAndGathersItsExtraData) {
    const Case c = GetParam();
    textbook_rasters::Projected pr = ZeroTailed(c);
    const int rows = c.Q + c.N - 1;
    const Expected expected = TextbookContext(pr, rows, Coder::Rounds2).run();
    // Starts with leftover values, so the comparison below also shows that the coder replaces the
    // vector's contents rather than appending to them.
    std::vector<int> extraData = {1, 2, 3};
    long size = 0;
    const std::string output = Captured([&] {
        size = ctxrounds2::inter_CONTEXT_prediction(pr.cells.data(), pr.params.data(), pr.N, rows, pr.maxBins,
                                                    extraData);
    });
    EXPECT_EQ(pr.cells, expected.cells);
    // One escape for each lowered code of the inter projections comes first, ahead of the list
    // entries.
    std::vector<int> data(static_cast<std::size_t>(expected.extra), kEscapeValue);
    int previousRow = 0;
    long entryInts = 0;
    for (const ListEntry& entry : expected.list) {
        for (int v : {entry.column, entry.row - previousRow}) {
            // Each 256 in a value becomes one escape before the remainder: 300 gives an escape and
            // 44, 256 an escape and 0. entryInts counts these ints but not the leading escapes, as
            // the printed line expects.
            for (; v > 255; v -= 256, ++entryInts) data.push_back(kEscapeValue);
            data.push_back(v);
            ++entryInts;
        }
        // Rows are kept as differences from the entry before, and the first from row 0. Entries
        // arrive in raster order, so no difference is negative.
        previousRow = entry.row;
    }
    EXPECT_EQ(extraData, data);
    EXPECT_EQ(size, static_cast<long>(data.size()));
    char line[80];
    std::snprintf(line, sizeof line, "extra = %4d, last = %4d (%4ld bytes)\n", expected.extra,
                  static_cast<int>(expected.list.size()), entryInts);
    EXPECT_EQ(output, line);
}

// The numbers are P, Q and N. With N = 1, single_projection never enters fromNext, and column has
// an image one pixel wide.
INSTANTIATE_TEST_SUITE_P(Shapes, InPlaceCoders,
                         ::testing::Values(Case{"smooth", 40, 24, 4, false}, Case{"noise_n3", 33, 20, 3, true},
                                           Case{"noise_n8", 48, 32, 8, true}, Case{"portrait", 9, 30, 5, false},
                                           Case{"column", 1, 12, 3, true}, Case{"largest_n", 8, 8, 7, true},
                                           Case{"single_projection", 12, 6, 1, true},
                                           Case{"wide", 300, 4, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With p_i below the image width, row 0 of projections 0 .. N-2 holds image
// row 0 in both projections and codes to 0; cells past the bins hold 0.
TEST(InPlaceCoders, InterRowZeroAndTailsCodeToZero) {
    const Case c{"smooth", 40, 24, 4, false};
    textbook_rasters::Projected pr = ZeroTailed(c);
    const int rows = c.Q + c.N - 1;
    Captured([&] { ctxcode::inter_CONTEXT_prediction(pr.cells.data(), pr.params.data(), pr.N, rows, pr.maxBins); });
    for (int i = 0; i + 1 < pr.N; ++i) {
        const long start = i * pr.maxBins;
        for (int k = 0; k < pr.params[i].p; ++k) EXPECT_EQ(pr.cells[start + k], 0) << i << ", " << k;
        // The raster may be larger than the buffer slot of maxBins cells, so the check ends at the
        // smaller of the two and does not run into the next projection.
        const long end = std::min<long>(static_cast<long>(rows) * pr.params[i].p, pr.maxBins);
        for (long b = pr.params[i].bins; b < end; ++b) EXPECT_EQ(pr.cells[start + b], 0) << i << ", " << b;
    }
}

}  // namespace
