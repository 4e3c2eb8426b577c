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

template <bool kCorrectsError>
int ResidualLOCO(long W, long N, long NW, long NE, long error, BiasCorrection* table) {
    int Q1 = Quantise(NE - N), Q2 = Quantise(N - NW), Q3 = Quantise(NW - W);
    // A context and its mirror image (all gradients negated) share a record,
    // with the sign folded into the error and the correction.
    const int firstNonZero = Q1 != 0 ? Q1 : (Q2 != 0 ? Q2 : Q3);
    const int sign = firstNonZero < 0 ? -1 : 1;
    Q1 *= sign;
    Q2 *= sign;
    Q3 *= sign;
    const int label = 81 * Q1 + 9 * Q2 + Q3 + 40;
    BiasCorrection& r = table[label];
    const long correction = sign * static_cast<long>(r.C);

    if constexpr (kCorrectsError) error -= correction;

    long B = r.B + sign * error;
    long C = r.C;
    const long count = static_cast<long>(r.N) + 1;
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
    return static_cast<int>(correction);
}

}  // namespace

int context_quantiser(int d) { return Quantise(d); }

namespace loco_corrected {
int residual_LOCO(int W, int N, int NW, int NE, int error, BiasCorrection* table) {
    return ResidualLOCO<true>(W, N, NW, NE, error, table);
}
}  // namespace loco_corrected

namespace loco_uncorrected {
int residual_LOCO(int W, int N, int NW, int NE, int error, BiasCorrection* table) {
    return ResidualLOCO<false>(W, N, NW, NE, error, table);
}
}  // namespace loco_uncorrected
