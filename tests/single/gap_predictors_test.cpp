// GAP projection predictors against a plain reading of the coding rules: every
// window row and reference cell is taken from an untouched copy of the
// projections, with cells outside the buffer reading 0.
#include <gtest/gtest.h>

#include <vector>

#include "lib/mojette/projection.hpp"
#include "lib/predict/loco_gap.hpp"
#include "lib/stats/statistics.hpp"
#include "single/directions.hpp"
#include "single/gap_predictors.hpp"
#include "tests/support/support.hpp"

namespace {

struct Projected {
    int N, rows;
    long maxBins;
    std::vector<ProjParam> params;
    std::vector<int> cells;
};

Projected Project(const std::vector<int>& image, int P, int Q, int N) {
    Projected pr{N, Q + N - 1, 0, std::vector<ProjParam>(N + 1), {}};
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, P, N);
    MojetteProjectionPARAM(pr.params.data(), N, directions.data(), P, Q);
    pr.maxBins = MaxBins(pr.params.data(), N);
    pr.cells.assign((N + 1) * pr.maxBins, 0);
    marked_tail::MojetteProject(pr.cells.data(), N, pr.params.data(), image.data(), P, Q);
    return pr;
}

// The textbook coder: literal window moves over a zero-padded flat array.
class TextbookGap {
public:
    explicit TextbookGap(const Projected& pr) : pr_(pr), orig_(pr.cells), out_(pr.cells) {
        int largest = 0;
        for (int i = 0; i < pr.N; ++i) largest = std::max(largest, pr.params[i].p);
        window_.assign(3 * largest + 8, 0);
    }

    std::vector<int> intra() {
        for (int i = 0; i < pr_.N; ++i) intraRaster(i);
        return out_;
    }

    std::vector<int> inter() {
        for (int r = 0; r + 1 < pr_.N; ++r) {
            const int n = pr_.params[r].p;
            forEachCell(r, [&](int j, int k, long index) {
                const int pred = Clamp(interRule(r, n, j, k));
                out_[index] = (index - start(r) < pr_.params[r].bins) ? orig_[index] - pred : 0;
            });
        }
        intraRaster(pr_.N - 1);
        return out_;
    }

private:
    long start(int i) const { return i * pr_.maxBins; }
    long limit(int i) const { return i == pr_.N - 1 ? (pr_.N + 1) * pr_.maxBins : (i + 1) * pr_.maxBins; }
    int orig(long index) const { return index >= 0 && index < static_cast<long>(orig_.size()) ? orig_[index] : 0; }
    int w(long c) const { return c < 0 ? 0 : window_[c]; }
    int Clamp(int v) const { return std::min(std::max(v, 0), 255 * pr_.N); }

    template <typename F>
    void forEachCell(int i, F f) {
        const int n = pr_.params[i].p;
        for (int j = 0; j < pr_.rows; ++j) {
            const long rowStart = start(i) + static_cast<long>(j) * n;
            if (rowStart >= limit(i)) break;
            for (int c = 0; c < 2 * n; ++c) window_[c] = window_[c + n];
            for (int c = 0; c < n; ++c) window_[2 * n + c] = orig(rowStart + c);
            for (int k = 0; k < n && rowStart + k < limit(i); ++k) f(j, k, rowStart + k);
        }
    }

    void windowRecord(int n, int k, int* nb) const {
        const int cells[13] = {1,         w(2 * n + k - 1), w(2 * n + k - 2), w(n + k + 2), w(n + k + 1),
                               w(n + k),  w(n + k - 1),     w(n + k - 2),     w(k + 2),     w(k + 1),
                               w(k),      w(k - 1),         w(k - 2)};
        std::copy(cells, cells + 13, nb);
    }

    int intraRule(int n, int j, int k) const {
        if (j == 0) return k == 0 ? 128 : w(2 * n + k - 1);
        if (j == 1) return predict_LOCO(w(2 * n + k - 1), w(n + k), w(n + k - 1));
        int nb[13];
        windowRecord(n, k, nb);
        return predict_GAP(nb);
    }

    void intraRaster(int i) {
        const int n = pr_.params[i].p;
        forEachCell(i, [&](int j, int k, long index) { out_[index] = orig_[index] - Clamp(intraRule(n, j, k)); });
    }

    int ref(int r, int n, int j, long t) const { return orig(start(r + 1) + static_cast<long>(n + 1) * j + t); }

    void refRecord(int r, int n, int j, long t, int* nb) const {
        const bool two = j >= 2;
        const int cells[13] = {1,
                               ref(r, n, j, t - 1),
                               ref(r, n, j, t - 2),
                               ref(r, n, j - 1, t + 2),
                               ref(r, n, j - 1, t + 1),
                               ref(r, n, j - 1, t),
                               ref(r, n, j - 1, t - 1),
                               ref(r, n, j - 1, t - 2),
                               two ? ref(r, n, j - 2, t + 2) : 0,
                               two ? ref(r, n, j - 2, t + 1) : 0,
                               two ? ref(r, n, j - 2, t) : 0,
                               two ? ref(r, n, j - 2, t - 1) : 0,
                               two ? ref(r, n, j - 2, t - 2) : 0};
        std::copy(cells, cells + 13, nb);
    }

    int interRule(int r, int n, int j, int k) const {
        if (j == 0) return ref(r, n, 0, k);
        int nb[13], cand[13];
        windowRecord(n, k, nb);
        double best = 0.0, slope;
        int shift = 0;
        for (int m = 0; m < pr_.N; ++m) {
            refRecord(r, n, j, k - m, cand);
            const double c = CrossCorrelation(nb, cand, &slope, 12);
            if (c > best) best = c, shift = m;
        }
        const long t = k - shift;
        if (j == 1) {
            const int own = predict_LOCO(nb[1], nb[5], nb[6]);
            return best > 0.5 ? own + ref(r, n, 1, t) - predict_LOCO(ref(r, n, 1, t - 1), ref(r, n, 0, t), ref(r, n, 0, t - 1))
                              : own;
        }
        if (best <= 0.5) return predict_GAP(nb);
        refRecord(r, n, j, t, cand);
        return predict_GAP(nb) + ref(r, n, j, t) - predict_GAP(cand);
    }

    const Projected& pr_;
    std::vector<int> orig_, out_, window_;
};

struct Case {
    int P, Q, N;
    bool noise;
};

class GapPredictors : public ::testing::TestWithParam<Case> {};

TEST_P(GapPredictors, MatchTheTextbookRules) {
    const Case c = GetParam();
    const std::vector<int> image =
        c.noise ? testing_support::NoiseImage(c.P, c.Q, 11) : testing_support::SmoothImage(c.P, c.Q);
    {
        Projected pr = Project(image, c.P, c.Q, c.N);
        const std::vector<int> expected = TextbookGap(pr).intra();
        intra_GAP_prediction(pr.cells.data(), pr.params.data(), c.N, pr.rows, pr.maxBins);
        EXPECT_EQ(pr.cells, expected) << "intra";
    }
    {
        Projected pr = Project(image, c.P, c.Q, c.N);
        const std::vector<int> expected = TextbookGap(pr).inter();
        inter_GAP_prediction(pr.cells.data(), pr.params.data(), c.N, pr.rows, pr.maxBins);
        EXPECT_EQ(pr.cells, expected) << "inter";
    }
}

// Small images with the largest N make every raster but the first run past
// its slot; a cut raster leaves the next projection's bins to that projection.
INSTANTIATE_TEST_SUITE_P(Shapes, GapPredictors,
                         ::testing::Values(Case{16, 16, 4, false}, Case{16, 16, 4, true}, Case{23, 7, 3, true},
                                           Case{6, 20, 5, false}, Case{1, 10, 4, true}, Case{8, 8, 7, true},
                                           Case{12, 6, 5, false}, Case{3, 3, 2, true}, Case{40, 30, 8, false}));

}  // namespace
