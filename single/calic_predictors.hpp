#pragma once
// caliccode's projection predictors: GAP with CALIC's context bias
// cancellation within a projection, or corrected by the best-matching
// neighbourhood of the next projection. Row lengths are |p|, since the
// directions come in mirror pairs (p, 1), (-p, 1).
#include "lib/mojette/projection.hpp"
#include "single/rule_inverse.hpp"

void intra_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse CALIC_inverse();
