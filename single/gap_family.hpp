#pragma once
// The coding rules that GAP and CALIC share: mid-grey, then the previous bin
// in row 0, MED in row 1, and from row 2 on the family's own predictor; in
// inter mode each of these corrected by the same prediction made on the best
// matching neighbourhood of the next projection.
//
// A Model supplies `threshold` (the correlation above which the reference is
// trusted), `predict(nb, index, n)` for rows 2 and later, and `endProjection()`,
// called after each projection coded from the next one.
#include "lib/predict/loco_gap.hpp"
#include "single/raster.hpp"

namespace single {

template <typename Model>
int IntraFamilyRule(Model& model, const RowWindow& window, int n, int j, int k, long index, int* nb) {
    if (j == 0) return k == 0 ? 128 : window[2L * n + k - 1];
    if (j == 1) {
        const WindowSamples s = SamplesOf(window, n, k, 3);
        return predict_LOCO(s.W, s.N, s.NW);
    }
    window.neighbourhood(n, k, nb);
    return model.predict(nb, index, n);
}

template <typename Model>
void IntraFamilyRaster(Model& model, const ProjectionBuffer& buffer, RowWindow& window, const Raster& r, int N) {
    int nb[kNeighbourhoodSize];
    SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
        buffer.at(index) -= ClampPrediction(IntraFamilyRule(model, window, r.n, j, k, index, nb), N);
    });
}

// The model's prediction is made on the window first and on the reference
// second, so a model that learns sees them in that order. The plan holds the
// shifts above Model::threshold.
template <typename Model>
long InterFamilyRule(Model& model, const RowWindow& window, const ReferenceRaster& ref, const ShiftPlan& plan, int n,
                     int j, int k, long index, int* nb) {
    if (j == 0) return ref.cell(0, k);
    window.neighbourhood(n, k, nb);
    const int shift = plan.shift(ref, nb, j, k);
    const bool useReference = shift >= 0;
    const long t = static_cast<long>(k) - shift;
    if (j == 1) {
        const long own = predict_LOCO(nb[kW], nb[kN], nb[kNW]);
        if (!useReference) return own;
        return own + ref.cell(1, t) - ReferenceMED(ref, 1, t);
    }
    const long own = model.predict(nb, index, n);
    if (!useReference) return own;
    int refNb[kNeighbourhoodSize];
    ref.neighbourhood(j, t, refNb);
    const long reference = ref.cell(j, t);
    return own + reference - model.predict(refNb, index, n);
}

template <typename Model>
void IntraFamilyPrediction(Model& model, const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    for (int i = 0; i < N; ++i) IntraFamilyRaster(model, buffer, window, RasterOf(buffer, i), N);
}

// Projections 0 to N - 2 from the next one; the last one by the intra rule.
template <typename Model>
void InterFamilyPrediction(Model& model, const ProjectionBuffer& buffer) {
    const int N = buffer.projections();
    RowWindow window(LargestRowLength(buffer.params(), N));
    int nb[kNeighbourhoodSize];
    SweepInterProjections(
        buffer, window, Model::threshold,
        [&](const Raster& r, const ReferenceRaster& ref, const ShiftPlan& plan, int j, int k, long index) {
            const long prediction = InterFamilyRule(model, window, ref, plan, r.n, j, k, index, nb);
            StoreInterResidual(buffer, r, index, ClampWidePrediction(prediction, N));
        },
        [&](int) { model.endProjection(); });
    IntraFamilyRaster(model, buffer, window, RasterOf(buffer, N - 1), N);
}

}  // namespace single
