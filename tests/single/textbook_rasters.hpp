#pragma once
// A plain reading of the raster terms of the projection predictors, for the
// tests of the predictor families: every window move is done cell by cell
// over a flat array, every reference cell is read from an untouched copy of
// the projections, and cells outside the N + 1 slots or before the window
// read 0. Rasters stop at the end of their slots (the last one at the end of
// the spare slot): a row that starts there is not visited, and only the
// cells of a cut row before the end are.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/mojette/projection.hpp"
#include "lib/stats/statistics.hpp"
#include "single/directions.hpp"
#include "tests/support/support.hpp"

namespace textbook_rasters {

struct Projected {
    int N = 0;
    long maxBins = 0;
    std::vector<ProjParam> params;
    std::vector<int> cells;
};

inline Projected Project(const std::vector<int>& image, int P, int Q, int N, single::DirectionSet set) {
    Projected pr{N, 0, std::vector<ProjParam>(N + 1), {}};
    const std::vector<int> directions = single::MakeDirections(set, P, N);
    MojetteProjectionPARAM(pr.params.data(), N, directions.data(), P, Q);
    pr.maxBins = MaxBins(pr.params.data(), N);
    pr.cells.assign((N + 1) * pr.maxBins, 0);
    marked_tail::MojetteProject(pr.cells.data(), N, pr.params.data(), image.data(), P, Q);
    return pr;
}

// One image shape of a table of cases, smooth or noisy.
struct Case {
    int P, Q, N;
    bool noise;
};

inline Projected ProjectCase(const Case& c, single::DirectionSet set, unsigned noiseSeed = 7) {
    const std::vector<int> image =
        c.noise ? testing_support::NoiseImage(c.P, c.Q, noiseSeed) : testing_support::SmoothImage(c.P, c.Q);
    return Project(image, c.P, c.Q, c.N, set);
}

inline std::string CaseName(const Case& c) {
    return "P" + std::to_string(c.P) + "_Q" + std::to_string(c.Q) + "_N" + std::to_string(c.N) +
           (c.noise ? "_noise" : "_smooth");
}

struct Shift {
    double best = 0.0;
    int shift = 0;
};

class Rasters {
public:
    explicit Rasters(const Projected& pr) : pr_(pr), orig_(pr.cells), out_(pr.cells) {
        int largest = 1;
        for (int i = 0; i < pr.N; ++i) largest = std::max(largest, n(i));
        window_.assign(3 * largest + 8, 0);
    }

    const std::vector<int>& out() const { return out_; }
    int projections() const { return pr_.N; }
    int n(int i) const { return std::abs(pr_.params[i].p); }
    long start(int i) const { return i * pr_.maxBins; }
    long bins(int i) const { return pr_.params[i].bins; }
    long limit(int i) const { return i == pr_.N - 1 ? (pr_.N + 1) * pr_.maxBins : (i + 1) * pr_.maxBins; }
    int orig(long index) const { return index >= 0 && index < static_cast<long>(orig_.size()) ? orig_[index] : 0; }
    int outAt(long index) const { return index >= 0 && index < static_cast<long>(out_.size()) ? out_[index] : 0; }
    int& outCell(long index) { return out_[index]; }
    int w(long c) const { return c < 0 ? 0 : window_[c]; }
    int Clamp(long v) const { return static_cast<int>(std::min<long>(std::max<long>(v, 0), 255L * pr_.N)); }

    // Visits the rows of raster i after moving the window of `kept` rows.
    template <typename F>
    void forEachCell(int i, int rows, int kept, F f) {
        const int len = n(i);
        for (int j = 0; j < rows; ++j) {
            const long rowStart = start(i) + static_cast<long>(j) * len;
            if (rowStart >= limit(i)) break;
            for (int c = 0; c < (kept - 1) * len; ++c) window_[c] = window_[c + len];
            for (int c = 0; c < len; ++c) window_[(kept - 1) * len + c] = orig(rowStart + c);
            for (int k = 0; k < len && rowStart + k < limit(i); ++k) f(j, k, rowStart + k);
        }
    }

    // The inter rasters 0 .. N - 2: row 0 is predicted by the reference row,
    // the later rows by rule(r, j, k, index, nb, shift) from the window
    // record `nb` and the reference's best shift; the clamped prediction is
    // coded, and afterRaster(r) runs once raster r is done.
    template <typename Rule, typename AfterRaster>
    void interRasters(int rows, Rule rule, AfterRaster afterRaster) {
        for (int r = 0; r + 1 < pr_.N; ++r) {
            const int len = n(r);
            forEachCell(r, rows, 3, [&](int j, int k, long index) {
                long pred;
                if (j == 0) {
                    pred = ref(r, 0, k);
                } else {
                    int nb[13];
                    windowRecord(len, k, nb);
                    pred = rule(r, j, k, index, nb, search(r, j, k, nb));
                }
                storeInter(r, index, Clamp(pred));
            });
            afterRaster(r);
        }
    }

    template <typename Rule>
    void interRasters(int rows, Rule rule) {
        interRasters(rows, rule, [](int) {});
    }

    // Inter coding: a residual for the bins, 0 for the rest of the raster.
    void storeInter(int r, long index, int prediction) {
        out_[index] = (index - start(r) < bins(r)) ? orig_[index] - prediction : 0;
    }

    void windowRecord(int len, int k, int* nb) const {
        const int cells[13] = {1,           w(2 * len + k - 1), w(2 * len + k - 2), w(len + k + 2), w(len + k + 1),
                               w(len + k),  w(len + k - 1),     w(len + k - 2),     w(k + 2),       w(k + 1),
                               w(k),        w(k - 1),           w(k - 2)};
        std::copy(cells, cells + 13, nb);
    }

    // Reference cell (j, t) of projection r: projection r + 1 with row length n_r + 1.
    int ref(int r, int j, long t) const { return orig(start(r + 1) + static_cast<long>(n(r) + 1) * j + t); }

    void refRecord(int r, int j, long t, int* nb) const {
        const bool two = j >= 2;
        const int cells[13] = {1,
                               ref(r, j, t - 1),
                               ref(r, j, t - 2),
                               ref(r, j - 1, t + 2),
                               ref(r, j - 1, t + 1),
                               ref(r, j - 1, t),
                               ref(r, j - 1, t - 1),
                               ref(r, j - 1, t - 2),
                               two ? ref(r, j - 2, t + 2) : 0,
                               two ? ref(r, j - 2, t + 1) : 0,
                               two ? ref(r, j - 2, t) : 0,
                               two ? ref(r, j - 2, t - 1) : 0,
                               two ? ref(r, j - 2, t - 2) : 0};
        std::copy(cells, cells + 13, nb);
    }

    Shift search(int r, int j, int k, const int* nb) const {
        Shift s;
        int cand[13];
        double slope;
        for (int m = 0; m < pr_.N; ++m) {
            refRecord(r, j, k - m, cand);
            const double c = CrossCorrelation(nb, cand, &slope, 12);
            if (c > s.best) s.best = c, s.shift = m;
        }
        return s;
    }

private:
    const Projected& pr_;
    std::vector<int> orig_, out_, window_;
};

}  // namespace textbook_rasters
