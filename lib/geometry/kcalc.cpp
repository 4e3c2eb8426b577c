/*
 * Scans N + 1 records, both ends included, starting from 0.
 */
#include "lib/geometry/kcalc.hpp"

int nMax(const ProjVector* set, int N) {
    int largest = 0;
    for (int i = 0; i <= N; ++i)
        if (set[i].n > largest) largest = set[i].n;
    return largest;
}
