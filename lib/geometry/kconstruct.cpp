#include "lib/geometry/kplane.hpp"

#include "lib/fatal.hpp"
#include "lib/geometry/ktheta_checks.hpp"
#include "lib/geometry/set_size.hpp"

void Kconstruct(const ProjVector* set, const int* kplanes, int* image, int N, int K) {
    CheckSetSize("Kconstruct", N, 1);
    if (K < 0 || K >= N) [[unlikely]]
        Fatal("ERROR: Kconstruct: K = %d is outside 0 ... %d, the planes of a k-plane array of "
              "size %d.\n",
              K, N - 1, N);
    const long size = N;
    const long plane = (size + 1) * size;
    // Every line through a pixel holds it once and each other pixel of the
    // torus exactly once over all N + 1 lines: the sum is N f + total.
    long total = 0;
    for (long t = 0; t < size; ++t) total += kplanes[t];
    for (long r = 0; r < size; ++r)
        for (long c = 0; c < size; ++c) {
            long sum = kplanes[r];
            for (long e = 1; e <= size; ++e) {
                const long column = PositiveMod((size - r) * set[e].m + c, size);
                for (long p = 0; p <= K; ++p) sum += kplanes[p * plane + e * size + column];
            }
            image[r * size + c] = static_cast<int>((sum - total) / size);
        }
}
