#include "lib/stats/shift_correlation.hpp"

#include "lib/stats/shift_correlation_kernel.hpp"

namespace shift_correlation {

void CorrelationsBaseline(const int* window, const int* rows, int lanes, double* out) {
    CorrelationKernel(window, rows, lanes, out);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

void Correlations(const int* window, const int* rows, int lanes, double* out) {
    if (HasAvx2()) {
        CorrelationsAvx2(window, rows, lanes, out);
    } else {
        CorrelationsBaseline(window, rows, lanes, out);
    }
}

}  // namespace shift_correlation
