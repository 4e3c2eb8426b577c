#include "single/gap_predictors.hpp"

#include "lib/predict/loco_gap.hpp"
#include "single/raster.hpp"

namespace {

using namespace single;

// Bins of the first row are predicted by the bin before them (the very first
// by mid-grey); the second row has no row two above, so MED stands in for GAP.
int IntraGapRule(const RowWindow& window, int n, int j, int k, int* nb) {
    if (j == 0) return k == 0 ? 128 : window[2L * n + k - 1];
    if (j == 1) return predict_LOCO(window[2L * n + k - 1], window[n + k], window[n + k - 1]);
    window.neighbourhood(n, k, nb);
    return predict_GAP(nb);
}

void IntraGapRaster(const SlotBuffer& buffer, RowWindow& window, const Raster& r, int N) {
    int nb[kNeighbourhoodSize];
    for (int j = 0; j < r.rows; ++j) {
        window.advance(buffer, r.index(j, 0), r.n);
        const int cells = r.cellsInRow(j);
        for (int k = 0; k < cells; ++k)
            buffer.at(r.index(j, k)) -= ClampPrediction(IntraGapRule(window, r.n, j, k, nb), N);
    }
}

// Prediction of cell (j, k) of projection r from its window and from the
// reference raster of projection r + 1 (row length n + 1).
int InterGapRule(const RowWindow& window, const ReferenceRaster& ref, int n, int j, int k, int N,
                 int* nb) {
    if (j == 0) return ref.cell(0, k);
    window.neighbourhood(n, k, nb);
    const ShiftMatch match = SearchShift(ref, nb, j, k, N);
    const bool useReference = match.correlation > 0.5;
    const long t = static_cast<long>(k) - match.shift;
    if (j == 1) {
        const int own = predict_LOCO(nb[kW], nb[kN], nb[kNW]);
        if (!useReference) return own;
        return own + ref.cell(1, t) - predict_LOCO(ref.cell(1, t - 1), ref.cell(0, t), ref.cell(0, t - 1));
    }
    const int own = predict_GAP(nb);
    if (!useReference) return own;
    int refNb[kNeighbourhoodSize];
    ref.neighbourhood(j, t, refNb);
    return own + ref.cell(j, t) - predict_GAP(refNb);
}

}  // namespace

void intra_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const SlotBuffer buffer(projections, N, maxBins);
    RowWindow window(LargestRowLength(params, N));
    for (int i = 0; i < N; ++i)
        IntraGapRaster(buffer, window, RasterOf(buffer, params, i, rows, params[i].p), N);
}

void inter_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const SlotBuffer buffer(projections, N, maxBins);
    RowWindow window(LargestRowLength(params, N));
    int nb[kNeighbourhoodSize];
    for (int i = 0; i < N - 1; ++i) {
        const Raster r = RasterOf(buffer, params, i, rows, params[i].p);
        const ReferenceRaster ref{&buffer, buffer.slotStart(i + 1), r.n + 1};
        for (int j = 0; j < r.rows; ++j) {
            window.advance(buffer, r.index(j, 0), r.n);
            const int cells = r.cellsInRow(j);
            for (int k = 0; k < cells; ++k) {
                const int prediction = ClampPrediction(InterGapRule(window, ref, r.n, j, k, N, nb), N);
                int& cell = buffer.at(r.index(j, k));
                cell = (r.index(j, k) - r.start < r.bins) ? cell - prediction : 0;
            }
        }
    }
    IntraGapRaster(buffer, window, RasterOf(buffer, params, N - 1, rows, params[N - 1].p), N);
}
