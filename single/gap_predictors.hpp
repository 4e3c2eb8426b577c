#pragma once
// gapcode's projection predictors: GAP within a projection, or GAP corrected
// by the best-matching neighbourhood of the next projection.
#include "lib/mojette/projection.hpp"
#include "single/rule_inverse.hpp"

void intra_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_GAP_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse GAP_inverse();
