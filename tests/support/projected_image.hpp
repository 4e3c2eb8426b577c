#pragma once
// Projections of a test image as the context programs make them: directions
// (ceil(P / N) + i, 1), zero tails, N + 1 slots. Free of GoogleTest, so that
// the fuzz targets share it with the tests.
#include <vector>

#include "lib/mojette/projection.hpp"
#include "single/directions.hpp"
#include "single/raster.hpp"

namespace test_projections {

struct Projected {
    int P = 0, Q = 0, N = 0, rows = 0;
    long maxBins = 0;
    std::vector<ProjParam> params;
    std::vector<int> cells;

    // Only for reading the geometry: nothing is written through it.
    single::ProjectionBuffer buffer() const {
        return single::ProjectionBuffer(const_cast<int*>(cells.data()), params.data(), N, rows, maxBins);
    }
    single::Raster raster(int i) const { return single::RasterOf(buffer(), i, params[i].p); }
};

inline Projected Project(const std::vector<int>& image, int P, int Q, int N) {
    Projected pr;
    pr.P = P;
    pr.Q = Q;
    pr.N = N;
    pr.rows = Q + N - 1;
    pr.params.assign(N + 1, ProjParam{});
    const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, P, N);
    MojetteProjectionPARAM(pr.params.data(), N, directions.data(), P, Q);
    pr.maxBins = MaxBins(pr.params.data(), N);
    pr.cells.assign(static_cast<std::size_t>((N + 1) * pr.maxBins), 0);
    zero_tail::MojetteProject(pr.cells.data(), N, pr.params.data(), image.data(), P, Q);
    return pr;
}

}  // namespace test_projections
