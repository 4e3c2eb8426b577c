#pragma once
// stcode's projection predictors: an integer S-transform cascade between
// neighbouring projections followed by a LOCO-style prediction within each
// projection, and three predictors that stcode carries without calling them.
// The predictors that take the image width P use it for the split column
// P mod n, the column of a row of n bins from which the bins sum one pixel
// less than the bins before it.
#include <vector>

#include "lib/mojette/projection.hpp"
#include "single/rule_inverse.hpp"

namespace stcode {

// Median edge detection within every projection, with the split column and
// the last raster row predicted apart; no clamping.
void intra_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins, int P);

// inter_ST2adj_prediction on the pairs (0, 1), (1, 2), ..., (N - 2, N - 1) in
// order: projections 0 ... N - 2 end as differences, N - 1 as cascaded means.
void inter_STcascade_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                int P);

// S-transform of projection i (at `slot`, row length p_i = params[0].p) and
// projection i + 1 (one slot further, params[1]) in place. Defined only when
// P mod p_(i+1) <= P mod p_i (a remainder 0 counting as the row length) and
// both rasters of `rows` rows stay inside slots i and i + 1 (and the slot
// after, which for the last pair is the spare slot); other arguments end the
// run with an error.
void inter_ST2adj_prediction(int* slot, const ProjParam* params, int N, int rows, long maxBins, int P);

// The cascade's inverse, for a coded file. The cascade loses one cell a middle
// raster row in each pair with two snapshot columns or more (the second
// snapshot column becomes the cell minus itself): STcascadeKeepingLost runs
// the cascade and gives those cells as the pairs found them, pair by pair and
// row by row; STcascadeLostCount counts them from the geometry alone (and
// refuses, with FatalError, the rare layout whose cascade the inverse cannot
// undo); INV_inter_STcascade_prediction undoes the cascade from its result,
// the blank image's projection `original` (the same slots) and those cells.
std::vector<int> STcascadeKeepingLost(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                      int P);
long STcascadeLostCount(const ProjParam* params, int N, int rows, int P);
void INV_inter_STcascade_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                    int P, const int* original, const int* lost);

// stcode's INTER coding: the cascade, then intra_LOCO_prediction on its result.
void inter_STcascade_LOCO_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                                     int P);

// Not called by stcode: the bin above in the middle rows, the bin before in
// the first two and the last row.
void intra_DPCM1_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);

// Not called by stcode: the DPCM3 value, with its own first rows and the split
// column and last raster row predicted apart.
void intra_DPCM3_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins, int P);

// Not called by stcode: an N-way S-transform of all projections, row by row.
void inter_ST_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins);

// Refuses, in INTER mode (type 1), the P, Q and N of stcode's directions for
// which inter_ST2adj_prediction is not defined; returns otherwise.
void CheckCascadeArguments(int P, int Q, int N, int type);

single::RuleInverse LOCO_inverse();

}  // namespace stcode
