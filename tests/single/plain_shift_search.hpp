#pragma once
// The shift search as its rule reads: for each shift, the reference
// neighbourhood gathered cell by cell with bounds checks and correlated with
// CrossCorrelation. The fast single::SearchShift is checked against it, and
// the benchmarks time it beside the fast one.
#include "lib/predict/neighbourhood.hpp"
#include "lib/stats/statistics.hpp"
#include "single/raster.hpp"

namespace plain {

inline single::ShiftMatch SearchShift(const single::ReferenceRaster& reference, const int* window, int j, int k,
                                      int shifts) {
    single::ShiftMatch best;
    int candidate[kNeighbourhoodSize];
    for (int m = 0; m < shifts; ++m) {
        reference.neighbourhood(j, static_cast<long>(k) - m, candidate);
        double slope;
        const double c = CrossCorrelation(window, candidate, &slope, kNeighbourhoodSize - 1);
        if (c > best.correlation) {
            best.correlation = c;
            best.shift = m;
        }
    }
    return best;
}

}  // namespace plain
