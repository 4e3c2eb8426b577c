#include "lib/geometry/reorder.hpp"

#include <algorithm>
#include <cstring>

#include "lib/fatal.hpp"
#include "lib/geometry/comparators.hpp"

namespace {

// A stable merge sort: deterministic for equal keys, and it stays within the
// array even when a NaN key makes the comparator inconsistent.
template <int (*Compare)(const void*, const void*)>
void SortBy(ProjVector* set, int N) {
    if (N < 0) return;
    std::stable_sort(set, set + N + 1,
                     [](const ProjVector& a, const ProjVector& b) { return Compare(&a, &b) < 0; });
}

}  // namespace

void ReOrder(ProjVector* set, int N, const char* key) {
    if (std::strcmp(key, "m") == 0) {
        SortBy<Comparem>(set, N);
    } else if (std::strcmp(key, "x") == 0) {
        SortBy<Comparex>(set, N);
    } else if (std::strcmp(key, "y") == 0) {
        SortBy<Comparey>(set, N);
    } else if (std::strcmp(key, "xy") == 0) {
        SortBy<Comparexy>(set, N);
    } else if (std::strcmp(key, "d") == 0) {
        SortBy<Compared>(set, N);
    } else if (std::strcmp(key, "theta") == 0) {
        SortBy<Comparetheta>(set, N);
    } else if (std::strcmp(key, "n") == 0) {
        SortBy<Comparen>(set, N);
    } else {
        Fatal("ERROR: Invalid ReOrder arg3 was %s must be of type: m, x, y, xy , d, theta or n.\n",
              key);
    }
}
