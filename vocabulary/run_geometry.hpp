#pragma once
// The geometry of a run, one value passed wherever it is needed: the image's
// width P and height Q, the number of projections N, the records of their
// directions (p_i, q_i) with their bins, and the slot stride of the
// projection buffer (the largest projection's bins; N + 1 slots, the last
// one spare). A raster has Q + N - 1 rows.
#include <vector>

#include "lib/mojette/projection.hpp"

namespace mojette {

struct RunGeometry {
    int P = 0, Q = 0, N = 0;
    std::vector<ProjParam> params;  // N records and one spare
    long slotStride = 0;

    int rows() const { return Q + N - 1; }
    long pixels() const { return static_cast<long>(P) * Q; }
    long slotCells() const { return (N + 1L) * slotStride; }
};

}  // namespace mojette
