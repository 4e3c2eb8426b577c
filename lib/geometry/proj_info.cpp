#include "lib/geometry/proj_info.hpp"

#include <cmath>
#include <cstdlib>

#include "lib/geometry/angle.hpp"
#include "lib/geometry/set_size.hpp"

float ProjInfo(ProjVector* set, int N) {
    // For N = 1 no candidate is ever shorter than the starting bound.
    CheckSetSize("ProjInfo", N, 2);
    set[0] = ProjVector{0, 1, 0, 1.0f, 0.0f, N};
    const int h = N / 2;
    const double yLimit = 2.0 * std::sqrt(static_cast<double>(N));
    float largest = 0.0f;
    for (int i = 1; i <= N; ++i) {
        float best = static_cast<float>(N * N);
        for (int y = 1; y <= yLimit; ++y) {
            const int x = static_cast<int>((static_cast<long>(i) * y + h) % N) - h;
            const float length2 = static_cast<float>(x * x + y * y);
            // Strict: y = 1 is tried first, so of equal lengths the smallest y stays.
            if (length2 < best) {
                best = length2;
                set[i] = ProjVector{i, x, y, std::sqrt(length2), AngleDegrees(x, y),
                                    (std::abs(x) + y) * (N - 1) + 1};
            }
        }
        if (set[i].d > largest) largest = set[i].d;
    }
    return largest;
}
