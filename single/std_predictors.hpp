#pragma once
// stdcode's projection predictors: every bin predicted by the bin before it
// in the flat raster, in inter mode corrected by the same step in the
// best-matching place of the next projection.
#include "lib/mojette/projection.hpp"
#include "single/rule_inverse.hpp"

namespace single {
// A shifted neighbourhood of the next projection corrects the previous bin
// when it correlates better than this.
inline constexpr double kStdShiftThreshold = 0.5;
}  // namespace single

void intra_STD_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_STD_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse STD_inverse();
