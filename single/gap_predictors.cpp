/*
 * Plugs GAP into GapFamilyRule, which supplies rows 0 and 1, the clamping and the inter
 * correction, for both coding directions.
 */
#include "single/gap_predictors.hpp"

#include "lib/predict/loco_gap.hpp"
#include "single/gap_family.hpp"

namespace {

// Holds no state, so endProjection has nothing to reset and the rule's learn, finding no such
// member here, does nothing.
struct GapModel {
    static constexpr double threshold = 0.5;
    static int predict(const int* nb, const single::Site&) { return predict_GAP(nb); }
    static void endProjection() {}
};

using GapRule = single::GapFamilyRule<GapModel>;

// The int is ignored, since a GapRule is built the same way for any value.
struct GapRules {
    static GapRule intra(int) { return {}; }
    static GapRule inter(int) { return {}; }
};

}  // namespace

void intra_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    GapRule rule;
    single::IntraPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    GapRule rule;
    single::InterPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

single::RuleInverse GAP_inverse() { return single::InverseOf<GapRules>(); }
