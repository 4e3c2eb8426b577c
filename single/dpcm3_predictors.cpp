#include "single/dpcm3_predictors.hpp"

#include <climits>
#include <cmath>

#include "lib/predict/loco_gap.hpp"
#include "single/dpcm3_value.hpp"
#include "single/predictor_family.hpp"
#include "single/rule_inverse.hpp"

namespace {

using namespace single;

constexpr double kShiftThreshold = 0.95;

// Inter mode cuts towards zero where intra mode rounds, so a flat 7 is
// predicted 6 there. Values beyond the int range saturate.
int TruncateToInt(double x) {
    const double t = std::trunc(x);
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

// The intra rule on W, N, NW, shared by the coder (which reads them from the
// window as projected) and the inverse (which reads them from the cells it
// has already rebuilt): both then compute the same doubles. Rounded half
// up; the sweep's finish cuts it towards zero, which leaves it as it is.
int IntraDpcm3Value(int j, int k, int W, int N, int NW) {
    double x;
    if (j == 0) {
        x = k == 0 ? 128.0 : W;
    } else if (j == 1 && k == 0) {
        x = N;
    } else {
        x = DPCM3Value(W, N, NW);
    }
    return RoundHalfUp(x);
}

// The last projection of inter mode: MED in a two-row window, whose NW at
// column 0 lies before the window and reads 0.
struct LastInterDpcm3Rule : RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 2;
    static long start(const Site&) { return 128; }
    static long intra(const Site& s) {
        const WindowSamples w = s.samples();
        return predict_LOCO(w.W, w.N, w.NW);
    }
    static long finish(long x, const Site& s) { return ClampWidePrediction(x, s.N()); }
};

// The intra rule keeps three rows although it reads only two: at column 0 NW
// is the last cell of row j - 2 as projected, which the flat three-row window
// holds just before N. Inter mode sums in double and cuts towards zero.
struct Dpcm3Rule : RuleDefaults {
    using Value = double;
    static constexpr int windowRows = 3;
    LastInterDpcm3Rule last;

    static double threshold(int) { return kShiftThreshold; }
    static long start(const Site&) { return 128; }
    static double intra(const Site& s) {
        const WindowSamples w = s.samples();
        return IntraDpcm3Value(s.j, s.k, w.W, w.N, w.NW);
    }
    template <typename Record>
    static double own(const Record& nb, const Site&) {
        return DPCM3Value(nb[kW], nb[kN], nb[kNW]);
    }
    static long finish(double x, const Site& s) { return ClampWidePrediction(TruncateToInt(x), s.N()); }
    LastInterDpcm3Rule& lastInter() { return last; }
};

struct Dpcm3Rules {
    static Dpcm3Rule intra(int) { return {}; }
    static Dpcm3Rule inter(int) { return {}; }
};

}  // namespace

void intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Dpcm3Rule rule;
    IntraPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

void INV_intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    for (int i = 0; i < N; ++i) {
        const Raster r = RasterOf(buffer, i);
        for (int j = 0; j < r.rows; ++j) {
            const int cells = r.cellsInRow(j);
            for (int k = 0; k < cells; ++k) {
                // Every cell that the rule uses lies earlier in the same raster;
                // the bounded reads only cover those it ignores.
                const long index = r.index(j, k);
                const int prediction =
                    ClampPrediction(IntraDpcm3Value(j, k, buffer.read(index - 1), buffer.read(index - r.n),
                                                    buffer.read(index - r.n - 1)),
                                    N);
                int& cell = buffer.at(index);
                // Wrapping addition: any residuals given, not only the coder's, rebuild without overflow.
                cell = static_cast<int>(static_cast<unsigned>(cell) + static_cast<unsigned>(prediction));
            }
        }
    }
}

void inter_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    Dpcm3Rule rule;
    InterPrediction(rule, ProjectionBuffer(projections, params, N, rows, maxBins));
}

RuleInverse DPCM3_inverse() { return InverseOf<Dpcm3Rules>(); }
