#pragma once
// caliccode's projection predictors: GAP with CALIC's context bias
// cancellation within a projection, or corrected by the best-matching
// neighbourhood of the next projection. Row lengths are |p|, since the
// directions come in mirror pairs (p, 1), (-p, 1).
#include "lib/mojette/projection.hpp"
#include "lib/predict/calic.hpp"
#include "single/rule_inverse.hpp"

void intra_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
void inter_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);
single::RuleInverse CALIC_inverse();

// INTER's decoder at a cell predicted twice in one context: the values X in
// 0 ... largest whose prediction, rest - the second CALIC prediction once
// the first update has learnt X (predict_CALIC_after), clamped to 0 ... 255 N,
// leaves `residual`. Puts them in `found` in ascending order and returns
// their count, at most one between two wraps of the context's 16-bit sum.
inline constexpr int kMostCalicValuesOpen = 4;
int CalicValuesOpen(const NarrowContext* table, const calic_in_place::CalicUpdate& first,
                    const calic_in_place::CalicUpdate& second, long rest, long residual, int N, long largest,
                    long* found);
