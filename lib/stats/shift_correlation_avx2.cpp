// The lane kernels built with AVX2 (and without FMA); called only where the
// processor has AVX2.
#include "lib/stats/shift_correlation_kernel.hpp"

namespace shift_correlation {

void CorrelationsAvx2(const int* window, const int* rows, int lanes, double* out) {
    CorrelationKernel(window, rows, lanes, out);
}

void CandidateSidesAvx2(const int* rows, long rowStride, int count, double* sides, long stride) {
    CandidateSidesKernel(rows, rowStride, count, sides, stride);
}

void WindowSidesAvx2(const int* windows, int count, double* sides, long stride) {
    WindowSidesKernel(windows, count, sides, stride);
}

void CrossCorrelationsAvx2(const double* window, long windowStride, const double* candidates,
                           long candidateStride, int lanes, double* out) {
    CrossCorrelationsKernel(window, windowStride, candidates, candidateStride, lanes, out);
}

}  // namespace shift_correlation
