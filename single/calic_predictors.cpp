#include "single/calic_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/predict/calic.hpp"
#include "lib/predict/loco_gap.hpp"
#include "single/raster.hpp"

namespace {

using namespace single;

// A mirror projection matches far less often than gapcode's neighbours do, so
// the reference is trusted only on a near-perfect correlation.
constexpr double kShiftThreshold = 0.95;

using ContextTable = std::vector<NarrowContext>;

// From row 2 on the cells one back and one row back lie inside the raster and
// already hold their residuals: they are the error terms of the energy, and
// the current cell, still as projected, is the true value of the update.
int CalicAt(const int* nb, const SlotBuffer& buffer, long index, int n, ContextTable& table) {
    return calic_in_place::predict_CALIC(nb, &buffer.at(index), n, table.data());
}

int IntraCalicRule(const SlotBuffer& buffer, const RowWindow& window, ContextTable& table, int n, int j, int k,
                   long index, int* nb) {
    if (j == 0) return k == 0 ? 128 : window[2L * n + k - 1];
    if (j == 1) {
        const WindowSamples s = SamplesOf(window, n, k, 3);
        return predict_LOCO(s.W, s.N, s.NW);
    }
    window.neighbourhood(n, k, nb);
    return CalicAt(nb, buffer, index, n, table);
}

void IntraCalicRaster(const SlotBuffer& buffer, RowWindow& window, ContextTable& table, const Raster& r, int N) {
    int nb[kNeighbourhoodSize];
    SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
        buffer.at(index) -= ClampPrediction(IntraCalicRule(buffer, window, table, r.n, j, k, index, nb), N);
    });
}

// Both CALIC calls of the corrected prediction update the table, the
// window's first and the reference's second.
long InterCalicRule(const SlotBuffer& buffer, const RowWindow& window, const ReferenceRaster& ref,
                    ContextTable& table, int n, int j, int k, long index, int N, int* nb) {
    if (j == 0) return ref.cell(0, k);
    window.neighbourhood(n, k, nb);
    const ShiftMatch match = SearchShift(ref, nb, j, k, N);
    const bool useReference = match.correlation > kShiftThreshold;
    const long t = static_cast<long>(k) - match.shift;
    if (j == 1) {
        const long own = predict_LOCO(nb[kW], nb[kN], nb[kNW]);
        if (!useReference) return own;
        return own + ref.cell(1, t) - predict_LOCO(ref.cell(1, t - 1), ref.cell(0, t), ref.cell(0, t - 1));
    }
    const long own = CalicAt(nb, buffer, index, n, table);
    if (!useReference) return own;
    int refNb[kNeighbourhoodSize];
    ref.neighbourhood(j, t, refNb);
    const long reference = ref.cell(j, t);
    return own + reference - CalicAt(refNb, buffer, index, n, table);
}

}  // namespace

void intra_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const SlotBuffer buffer(projections, N, maxBins);
    RowWindow window(LargestRowLength(params, N));
    ContextTable table(kCalicContexts, NarrowContext{});  // kept across all projections
    for (int i = 0; i < N; ++i) IntraCalicRaster(buffer, window, table, RasterOf(buffer, params, i, rows), N);
}

void inter_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const SlotBuffer buffer(projections, N, maxBins);
    RowWindow window(LargestRowLength(params, N));
    ContextTable table(kCalicContexts, NarrowContext{});
    int nb[kNeighbourhoodSize];
    for (int i = 0; i < N - 1; ++i) {
        const Raster r = RasterOf(buffer, params, i, rows);
        const ReferenceRaster ref = ReferenceOf(buffer, i, r.n);
        SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
            const long prediction = InterCalicRule(buffer, window, ref, table, r.n, j, k, index, N, nb);
            StoreInterResidual(buffer, r, index, ClampWidePrediction(prediction, N));
        });
        // Every projection starts from an empty table, the last one included.
        std::fill(table.begin(), table.end(), NarrowContext{});
    }
    IntraCalicRaster(buffer, window, table, RasterOf(buffer, params, N - 1, rows), N);
}
