#pragma once
// Direction sets of the single-pass programs, all with q = 1.
#include <vector>

namespace single {

enum class DirectionSet {
    Consecutive,  // p_0 = ceil(P / N), p_i = p_0 + i
    Paired,       // (p, 1) and (-p, 1) for p = ceil(P / (N - 2)), +1, ...; one more (p, 1) for odd N
};

// The largest |p| of the set, found without building it (for the size checks
// that come before any allocation).
long LargestDirection(DirectionSet set, int P, int N);

// The direction array p_0, q_0, p_1, q_1, ...
std::vector<int> MakeDirections(DirectionSet set, int P, int N);

// The bins of the largest projection of a P by Q image for the set.
inline long LargestBins(DirectionSet set, int P, int Q, int N) {
    return (Q - 1L) * LargestDirection(set, P, N) + P;
}

}  // namespace single
