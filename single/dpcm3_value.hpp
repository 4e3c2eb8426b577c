#pragma once
// The DPCM3 value 0.9 W + 0.9 N - 0.8 NW shared by dpcm3code's and stcode's
// predictors. Every product and sum is rounded to double in this order: a
// flat neighbourhood of 7 gives just below 7.
namespace single {

inline double DPCM3Value(int W, int N, int NW) { return (0.9 * W + 0.9 * N) + (-0.8 * NW); }

}  // namespace single
