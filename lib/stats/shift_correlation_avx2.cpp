// The lane kernel built with AVX2 (and without FMA); called only where the
// processor has AVX2.
#include "lib/stats/shift_correlation_kernel.hpp"

namespace shift_correlation {

void CorrelationsAvx2(const int* window, const int* rows, int lanes, double* out) {
    CorrelationKernel(window, rows, lanes, out);
}

}  // namespace shift_correlation
