#include "single/gap_predictors.hpp"

#include "lib/predict/loco_gap.hpp"
#include "single/gap_family.hpp"

namespace {

struct GapModel {
    static constexpr double threshold = 0.5;
    int predict(const int* nb, long, int) const { return predict_GAP(nb); }
    void endProjection() {}
};

}  // namespace

void intra_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    GapModel model;
    single::IntraFamilyPrediction(model, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    GapModel model;
    single::InterFamilyPrediction(model, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}
