#include "single/dpcm3_predictors.hpp"

#include <climits>
#include <cmath>

#include "lib/predict/loco_gap.hpp"
#include "single/dpcm3_value.hpp"
#include "single/raster.hpp"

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
// has already rebuilt): both then compute the same doubles.
int IntraDpcm3Rule(int j, int k, int W, int N, int NW, int projections) {
    double x;
    if (j == 0) {
        x = k == 0 ? 128.0 : W;
    } else if (j == 1 && k == 0) {
        x = N;
    } else {
        x = DPCM3Value(W, N, NW);
    }
    return ClampPrediction(RoundHalfUp(x), projections);
}

// The intra coder keeps three rows although it reads only two: at column 0
// NW is the last cell of row j - 2 as projected, which the flat three-row
// window holds just before N.
void IntraDpcm3Raster(const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int N) {
    SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
        const WindowSamples s = SamplesOf(window, r.n, k, 3);
        buffer.at(index) -= IntraDpcm3Rule(j, k, s.W, s.N, s.NW, N);
    });
}

// The last projection of inter mode: MED in a two-row window, whose NW at
// column 0 lies before the window and reads 0.
void LastInterDpcm3Raster(const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int N) {
    SweepRaster(buffer, window, r, 2, [&](int j, int k, long index) {
        const WindowSamples s = SamplesOf(window, r.n, k, 2);
        const int prediction = j == 0 ? (k == 0 ? 128 : s.W) : predict_LOCO(s.W, s.N, s.NW);
        buffer.at(index) -= ClampPrediction(prediction, N);
    });
}

int InterDpcm3Rule(const RowWindow& window, const ReferenceRaster& ref, const ShiftPlan& plan, int n, int j, int k,
                   int* nb) {
    if (j == 0) return ref.cell(0, k);
    window.neighbourhood(n, k, nb);
    const int shift = plan.shift(ref, nb, j, k);
    const double own = DPCM3Value(nb[kW], nb[kN], nb[kNW]);
    if (shift < 0) return TruncateToInt(own);
    const long t = static_cast<long>(k) - shift;
    const double reference = DPCM3Value(ref.cell(j, t - 1), ref.cell(j - 1, t), ref.cell(j - 1, t - 1));
    return TruncateToInt((own + ref.cell(j, t)) - reference);
}

}  // namespace

void intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    RowWindow window(LargestRowLength(params, N));
    for (int i = 0; i < N; ++i) IntraDpcm3Raster(buffer, window, RasterOf(buffer, i), N);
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
                const int prediction = IntraDpcm3Rule(j, k, buffer.read(index - 1), buffer.read(index - r.n),
                                                      buffer.read(index - r.n - 1), N);
                int& cell = buffer.at(index);
                // Wrapping addition: any residuals given, not only the coder's, rebuild without overflow.
                cell = static_cast<int>(static_cast<unsigned>(cell) + static_cast<unsigned>(prediction));
            }
        }
    }
}

void inter_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    RowWindow window(LargestRowLength(params, N));
    int nb[kNeighbourhoodSize];
    SweepInterProjections(
        buffer, window, kShiftThreshold,
        [&](const Raster& r, const ReferenceRaster& ref, const ShiftPlan& plan, int j, int k, long index) {
            StoreInterResidual(buffer, r, index,
                               ClampPrediction(InterDpcm3Rule(window, ref, plan, r.n, j, k, nb), N));
        },
        [](int) {});
    LastInterDpcm3Raster(buffer, window, RasterOf(buffer, N - 1), N);
}
