#include "single/std_predictors.hpp"

#include "single/raster.hpp"

namespace {

using namespace single;

constexpr double kShiftThreshold = 0.5;

// W at column 0 is the last cell of the row above: the raster is one
// continuous sequence, started from the middle of the bin range.
void IntraStdRaster(const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int N) {
    const int n = r.n;
    SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
        const int prediction = (j == 0 && k == 0) ? 128 * N : window[2L * n + k - 1];
        buffer.at(index) -= ClampPrediction(prediction, N);
    });
}

long InterStdRule(const RowWindow& window, const ReferenceRaster& ref, const ShiftPlan& plan, int n, int j, int k,
                  int* nb) {
    if (j == 0) return ref.cell(0, k);
    window.neighbourhood(n, k, nb);
    const int shift = plan.shift(ref, nb, j, k);
    const long W = nb[kW];
    if (shift < 0) return W;
    const long t = static_cast<long>(k) - shift;
    return W + ref.cell(j, t) - ref.cell(j, t - 1);
}

}  // namespace

void intra_STD_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    RowWindow window(LargestRowLength(params, N));
    for (int i = 0; i < N; ++i) IntraStdRaster(buffer, window, RasterOf(buffer, i), N);
}

void inter_STD_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    const ProjectionBuffer buffer(projections, params, N, rows, maxBins);
    RowWindow window(LargestRowLength(params, N));
    int nb[kNeighbourhoodSize];
    SweepInterProjections(
        buffer, window, kShiftThreshold,
        [&](const Raster& r, const ReferenceRaster& ref, const ShiftPlan& plan, int j, int k, long index) {
            StoreInterResidual(buffer, r, index,
                               ClampWidePrediction(InterStdRule(window, ref, plan, r.n, j, k, nb), N));
        },
        [](int) {});
    IntraStdRaster(buffer, window, RasterOf(buffer, N - 1), N);
}
