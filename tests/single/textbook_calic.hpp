#pragma once
// A plain reading of caliccode's coding rules over the textbook rasters: the
// window, reference and shift search of the raster terms with CALIC in place
// of GAP, one context table and a threshold of 0.95.
#include <vector>

#include "lib/predict/calic.hpp"
#include "lib/predict/loco_gap.hpp"
#include "tests/single/textbook_rasters.hpp"

namespace textbook_rasters {

// The defaults are caliccode's; the others are near misses a test can check
// its cases against.
struct CalicOptions {
    bool clearIntraTable = false;
    bool clearInterTable = true;
    double threshold = 0.95;
};

class TextbookCalic {
public:
    TextbookCalic(const Projected& pr, CalicOptions o = {})
        : t_(pr), o_(o), table_(kCalicContexts, NarrowContext{}) {}

    std::vector<int> intra(int rows) {
        for (int i = 0; i < t_.projections(); ++i) {
            intraRaster(i, rows);
            if (o_.clearIntraTable) clearTable();
        }
        return t_.out();
    }

    std::vector<int> inter(int rows) {
        t_.interRasters(
            rows, [&](int r, int j, int k, long index, const int* nb, Shift s) { return interRule(r, j, k, index, nb, s); },
            [&](int) {
                if (o_.clearInterTable) clearTable();
            });
        intraRaster(t_.projections() - 1, rows);
        return t_.out();
    }

    long referenceUses() const { return uses_; }

private:
    void clearTable() { std::fill(table_.begin(), table_.end(), NarrowContext{}); }

    // The residuals already written one cell and one row back, and the cell as projected.
    int calic(const int* nb, long index, int n) {
        return calic_in_place::predict_CALIC_values(nb, t_.outAt(index - 1), t_.outAt(index - n), t_.orig(index),
                                                    table_.data());
    }

    void intraRaster(int i, int rows) {
        const int n = t_.n(i);
        t_.forEachCell(i, rows, 3, [&](int j, int k, long index) {
            int pred;
            if (j == 0) {
                pred = k == 0 ? 128 : t_.w(2 * n + k - 1);
            } else if (j == 1) {
                pred = predict_LOCO(t_.w(2 * n + k - 1), t_.w(n + k), t_.w(n + k - 1));
            } else {
                int nb[13];
                t_.windowRecord(n, k, nb);
                pred = calic(nb, index, n);
            }
            t_.outCell(index) = t_.orig(index) - t_.Clamp(pred);
        });
    }

    long interRule(int r, int j, int k, long index, const int* nb, Shift s) {
        const int n = t_.n(r);
        const bool use = s.best > o_.threshold;
        uses_ += use;
        const long t = k - s.shift;
        if (j == 1) {
            const long own = predict_LOCO(nb[1], nb[5], nb[6]);
            return use ? own + t_.ref(r, 1, t) - predict_LOCO(t_.ref(r, 1, t - 1), t_.ref(r, 0, t), t_.ref(r, 0, t - 1))
                       : own;
        }
        const long own = calic(nb, index, n);
        if (!use) return own;
        int refNb[13];
        t_.refRecord(r, j, t, refNb);
        return own + t_.ref(r, j, t) - calic(refNb, index, n);
    }

    Rasters t_;
    CalicOptions o_;
    std::vector<NarrowContext> table_;
    long uses_ = 0;
};

}  // namespace textbook_rasters
