/*
 * Maps three local gradients to a bias record, hands out its correction and adapts the record to
 * the observed error. BiasOf must run before Learn, since the correction belongs to the state
 * before the error is learnt. residual_LOCO does both at once; bias_LOCO and learn_LOCO split them
 * around the moment the error becomes known.
 */
#include "lib/predict/loco_context.hpp"

#include <cstdlib>

namespace {

// Gradients are differences of two ints, so they are quantised in 64 bits.
int Quantise(long d) {
    const int s = d < 0 ? -1 : 1;
    const long a = std::labs(d);
    if (a == 0) return 0;
    if (a <= 2) return s;
    if (a <= 6) return 2 * s;
    if (a <= 20) return 3 * s;
    return 4 * s;
}

LocoBias BiasOf(long W, long N, long NW, long NE, BiasCorrection* table) {
    int Q1 = Quantise(NE - N), Q2 = Quantise(N - NW), Q3 = Quantise(NW - W);
    // A context and its mirror image (all gradients negated) share a record,
    // with the sign folded into the error and the correction.
    const int firstNonZero = Q1 != 0 ? Q1 : (Q2 != 0 ? Q2 : Q3);
    const int sign = firstNonZero < 0 ? -1 : 1;
    Q1 *= sign;
    Q2 *= sign;
    Q3 *= sign;
    // Levels (-1, 2, 0) flip to (1, -2, 0) and give 81 - 18 + 0 + 40 = 103, the same label as
    // their mirror image.
    const int label = 81 * Q1 + 9 * Q2 + Q3 + 40;
    BiasCorrection& r = table[label];
    return {&r, sign, static_cast<int>(sign * static_cast<long>(r.C))};
}

template <bool kCorrectsError>
void Learn(const LocoBias& bias, long error) {
    if constexpr (kCorrectsError) error -= bias.correction;
    BiasCorrection& r = *bias.record;
    long B = r.B + bias.sign * error;
    long C = r.C;
    const long count = static_cast<long>(r.N) + 1;
    // C moves by at most one per error, and B ends in -count + 1 .. 0. With count 4, B = -6 lowers
    // C by one and becomes -2.
    if (B <= -count) {
        C -= 1;
        B += count;
        if (B <= -count) B = 1 - count;
    } else if (B > 0) {
        C += 1;
        B -= count;
        if (B > 0) B = 0;
    }
    r.C = static_cast<int32_t>(C);
    r.B = static_cast<int32_t>(B);
    r.N = static_cast<int32_t>(count);
}

template <bool kCorrectsError>
int ResidualLOCO(long W, long N, long NW, long NE, long error, BiasCorrection* table) {
    const LocoBias bias = BiasOf(W, N, NW, NE, table);
    Learn<kCorrectsError>(bias, error);
    return bias.correction;
}

}  // namespace

int context_quantiser(int d) { return Quantise(d); }

LocoBias bias_LOCO(int W, int N, int NW, int NE, BiasCorrection* table) { return BiasOf(W, N, NW, NE, table); }

namespace loco_corrected {
// Writes through bias.record, so the table given to bias_LOCO must still exist. The correction
// subtracted is the one saved in bias, even if the record has changed since.
void learn_LOCO(const LocoBias& bias, int error) { Learn<true>(bias, error); }

int residual_LOCO(int W, int N, int NW, int NE, int error, BiasCorrection* table) {
    return ResidualLOCO<true>(W, N, NW, NE, error, table);
}
}  // namespace loco_corrected

namespace loco_uncorrected {
int residual_LOCO(int W, int N, int NW, int NE, int error, BiasCorrection* table) {
    return ResidualLOCO<false>(W, N, NW, NE, error, table);
}
}  // namespace loco_uncorrected
