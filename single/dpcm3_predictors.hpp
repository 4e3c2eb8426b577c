#pragma once
// dpcm3code's projection predictors: the fixed three-neighbour DPCM3 value
// within a projection, or corrected by the best-matching neighbourhood of the
// next projection; and the exact inverse of the intra predictor.
#include "lib/mojette/projection.hpp"
#include "single/rule_inverse.hpp"

void intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);

// Rebuilds, in place, the projections whose rasters hold the residuals of
// intra_DPCM3_prediction with the same arguments.
void INV_intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse DPCM3_inverse();
