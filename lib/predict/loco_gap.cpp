#include "lib/predict/loco_gap.hpp"

#include <algorithm>

int predict_LOCO(int W, int N, int NW) {
    const int lo = std::min(W, N);
    const int hi = std::max(W, N);
    if (NW >= hi) return lo;
    if (NW <= lo) return hi;
    // lo < NW < hi, so W + N - NW lies strictly between lo and hi: computed in
    // 64 bits it always fits back into an int.
    return static_cast<int>(static_cast<long>(W) + N - NW);
}

int predict_GAP(const int* neighbourhood) {
    return RoundHalfUp(EstimateGAP(neighbourhood).value);
}
