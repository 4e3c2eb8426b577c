#pragma once
// lococode's and lococode2's projection predictors: LOCO-I's median edge
// detector within a projection, or corrected by the best-matching
// neighbourhood of the next projection. lococode adds LOCO-I's bias
// correction and keeps every prediction inside 0 ... 255 N; lococode2 does
// neither.
#include "lib/mojette/projection.hpp"
#include "single/rule_inverse.hpp"

namespace lococode {
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse LOCO_inverse();
}  // namespace lococode

namespace lococode2 {
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse LOCO_inverse();
}  // namespace lococode2
