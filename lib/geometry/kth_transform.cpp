/*
 * Projects a square window of an image along each direction of a set, one array row per direction.
 * The entry points differ in element type and window, and all go through one template that checks
 * the arguments, sorts the caller's set in place, clears the array and fills it. Row i therefore
 * belongs to position i of the set as it stands after the call.
 */
#include "lib/geometry/kth_transform.hpp"

#include <algorithm>
#include <climits>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/ktheta_checks.hpp"
#include "lib/geometry/ktheta_projection.hpp"
#include "lib/geometry/reorder.hpp"

namespace {

template <typename T>
void TransformWindow(const char* routine, T* ktheta, int N, const T* image, long W,
                     ProjVector* set, long x0, long y0) {
    // LONG_MAX leaves the bin count unlimited here: the buffer must hold (N + 1) * nm elements,
    // whatever nm turns out to be.
    CheckKthetaSet(routine, set, N, LONG_MAX);
    CheckWindow(routine, N, W, x0, y0);
    ReOrder(set, N, "theta");
    const long nm = nMax(set, N);
    // ProjectBlock adds to what the bins hold, so they must start at zero; rows with fewer than nm
    // bins keep these zeros at their end.
    std::fill(ktheta, ktheta + (N + 1) * nm, T(0));
    const T* window = image + y0 * W + x0;
    for (int i = 0; i <= N; ++i) ProjectBlock(ktheta + i * nm, set[i], N, window, W, 0, N, 0, N);
}

}  // namespace

void KthTransform(int* ktheta, const int* image, ProjVector* set, int N) {
    TransformWindow("KthTransform", ktheta, N, image, N, set, 0, 0);
}

void KthTransformFloat(float* ktheta, const float* image, ProjVector* set, int N) {
    TransformWindow("KthTransformFloat", ktheta, N, image, N, set, 0, 0);
}

void KthTransformDouble(double* ktheta, const double* image, ProjVector* set, int N) {
    TransformWindow("KthTransformDouble", ktheta, N, image, N, set, 0, 0);
}

void KthTransWindow(int* ktheta, int N, const int* image, long W, ProjVector* set, int x0, int y0) {
    TransformWindow("KthTransWindow", ktheta, N, image, W, set, x0, y0);
}
