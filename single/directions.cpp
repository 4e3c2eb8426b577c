#include "single/directions.hpp"

namespace single {

namespace {
// In 64 bits from the first sum: P and N come from the command line and are
// checked against the buffers only once these sizes are known.
long FirstDirection(DirectionSet set, int P, int N) {
    const long sum = static_cast<long>(P) + N;
    return set == DirectionSet::Consecutive ? (sum - 1) / N : (sum - 3) / (N - 2);
}
}  // namespace

long LargestDirection(DirectionSet set, int P, int N) {
    const long p0 = FirstDirection(set, P, N);
    return set == DirectionSet::Consecutive ? p0 + N - 1 : p0 + (N - 1) / 2;
}

std::vector<int> MakeDirections(DirectionSet set, int P, int N) {
    std::vector<int> directions(2 * static_cast<std::size_t>(N));
    const int p0 = static_cast<int>(FirstDirection(set, P, N));
    for (int i = 0; i < N; ++i) {
        int p;
        if (set == DirectionSet::Consecutive) {
            p = p0 + i;
        } else if (i / 2 <= (N - 2) / 2) {
            p = (i % 2 == 0) ? p0 + i / 2 : -(p0 + i / 2);
        } else {
            p = directions[2 * (i - 2)] + 1;  // odd N: one more positive direction
        }
        directions[2 * i] = p;
        directions[2 * i + 1] = 1;
    }
    return directions;
}

}  // namespace single
