#pragma once
// The two context-free per-sample predictors: the median edge detector of
// LOCO-I and the gradient-adjusted predictor (GAP) of CALIC.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lib/predict/neighbourhood.hpp"

// Median edge detector on the west, north and north-west samples.
int predict_LOCO(int W, int N, int NW);

// Gradient-adjusted prediction from a 13-int neighbourhood record, rounded.
int predict_GAP(const int* neighbourhood);

// floor(x + 0.5): a half goes upwards (2.5 -> 3, -2.5 -> -2). Values beyond
// the int range saturate, so extreme neighbourhoods never convert out of range.
inline int RoundHalfUp(double x) {
    const double r = std::floor(x + 0.5);
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

// The gradients and the unrounded GAP value, shared by predict_GAP and by the
// CALIC predictor (which also needs dh + dv for its energy and the unrounded
// value for its texture pattern). Gradients are summed in 64 bits so that no
// neighbourhood of ints can overflow them.
struct GapEstimate {
    long dh;
    long dv;
    double value;
};

inline GapEstimate EstimateGAP(const int* nbr) {
    const long W = nbr[kW], WW = nbr[kWW], NE = nbr[kNE], N = nbr[kN];
    const long NW = nbr[kNW], NNE = nbr[kNNE], NN = nbr[kNN];
    const long dh = std::labs(W - WW) + std::labs(N - NW) + std::labs(N - NE);
    const long dv = std::labs(W - NW) + std::labs(N - NN) + std::labs(NE - NNE);
    const long d = dv - dh;
    double value;
    if (d > 80) {
        value = static_cast<double>(W);
    } else if (d < -80) {
        value = static_cast<double>(N);
    } else {
        // Sums are formed as integers and divided in double: halves and
        // quarters are kept, not truncated.
        const double m = static_cast<double>(W + N) / 2.0 + static_cast<double>(NE - NW) / 4.0;
        if (d > 32) {
            value = (static_cast<double>(W) + m) / 2.0;
        } else if (d > 8) {
            value = (3.0 * m + static_cast<double>(W)) / 4.0;
        } else if (d < -32) {
            value = (static_cast<double>(N) + m) / 2.0;
        } else if (d < -8) {
            value = (3.0 * m + static_cast<double>(N)) / 4.0;
        } else {
            value = m;
        }
    }
    return {dh, dv, value};
}
