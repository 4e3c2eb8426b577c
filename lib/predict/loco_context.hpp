#pragma once
// LOCO-I's gradient quantiser and bias-correction contexts.
#include <cstdint>

// One bias-correction context: C is the correction added to predictions, B
// the accumulated corrected error, N the number of errors seen (never halved).
struct BiasCorrection {
    int32_t C;
    int32_t B;
    int32_t N;
};

// Labels run from 40 to 404; lococode allocates this many records.
inline constexpr int kLocoContexts = 1024;

// Gradient level -4..4 with LOCO-I's default 8-bit thresholds 3, 7 and 21.
int context_quantiser(int d);

// Picks the context of the gradients NE - N, N - NW and NW - W (sign
// normalised), feeds it the error, and returns the correction sign * C as it
// was before this call. The table must hold at least 405 records.
//
// Corrected-error form (lococode, lococode2): `error` is the true value minus
// the uncorrected prediction, and the context learns from it minus the
// correction.
namespace loco_corrected {
int residual_LOCO(int W, int N, int NW, int NE, int error, BiasCorrection* table);
}

// residual_LOCO in its two halves, for a decoder, which knows the true value
// only once it has the correction: the context and its correction first,
// then the error it learns from (as residual_LOCO's `error`).
struct LocoBias {
    BiasCorrection* record;
    int sign;
    int correction;  // sign * C before the error is learnt
};
LocoBias bias_LOCO(int W, int N, int NW, int NE, BiasCorrection* table);
namespace loco_corrected {
void learn_LOCO(const LocoBias& bias, int error);
}

// Uncorrected-error form: the context learns from `error` unchanged.
namespace loco_uncorrected {
int residual_LOCO(int W, int N, int NW, int NE, int error, BiasCorrection* table);
}
