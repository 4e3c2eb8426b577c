#pragma once
// The least wall time of a few runs of a body, after one to warm up: on a
// shared machine the least is the least disturbed.
#include <algorithm>
#include <chrono>

namespace bench {

template <typename Body>
double BestSeconds(Body&& body) {
    body();  // warm-up
    double best = 1e30;
    for (int trial = 0; trial < 3; ++trial) {
        const auto start = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace bench
