#pragma once
// The range of image sizes N that the projection-set builders accept: N * N,
// and with it every bin count n = (|x| + y)(N - 1) + 1 of a built set, must
// fit in an int.
#include "lib/fatal.hpp"

constexpr int kMaxSetSize = 46340;

inline void CheckSetSize(const char* routine, int N, int smallest) {
    if (N < smallest || N > kMaxSetSize) [[unlikely]]
        Fatal("ERROR: %s needs an image size N from %d to %d, not %d.\n", routine, smallest,
              kMaxSetSize, N);
}
