#include "single/calic_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/predict/calic.hpp"
#include "single/gap_family.hpp"

namespace {

// CALIC on the projection buffer coded in place: from row 2 on the cells one
// back and one row back lie inside the raster and already hold their
// residuals, the error terms of the energy; the current cell, still as
// projected, is the true value of the context update.
struct CalicModel {
    // A mirror projection matches far less often than gapcode's neighbours
    // do, so the reference is trusted only on a near-perfect correlation.
    static constexpr double threshold = 0.95;

    bool clearsBetweenProjections;
    std::vector<NarrowContext> table = std::vector<NarrowContext>(kCalicContexts, NarrowContext{});

    int predict(const int* nb, const single::Site& s) {
        return calic_in_place::predict_CALIC(nb, s.at(), s.n, table.data());
    }
    void endProjection() {
        if (clearsBetweenProjections) std::fill(table.begin(), table.end(), NarrowContext{});
    }
};

using CalicRule = single::GapFamilyRule<CalicModel>;

}  // namespace

void intra_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    CalicRule rule{{}, {false}};  // one table for all projections
    single::IntraPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    CalicRule rule{{}, {true}};  // each projection from an empty table
    single::InterPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}
