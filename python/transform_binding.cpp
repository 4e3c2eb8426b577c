// mojette.directions, project and inverse: the transform alone, on the
// direction set the coders use for an image and N.
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "python/bindings.hpp"
#include "single/directions.hpp"

namespace mojette_python {

namespace {

constexpr auto kSet = single::DirectionSet::Consecutive;

// The records of N projections of a P by Q image, the sizes checked before
// any of them is built: every projection's bins, and all N slots together,
// within the 2^31 - 1 ints of the programs' buffers.
struct Geometry {
    std::vector<int> directions;
    std::vector<ProjParam> params;
    long maxBins = 0;
};

Geometry MakeGeometry(int N, int P, int Q) {
    if (N < 1) Fatal("ERROR: n is the number of projections, at least 1, not %d.\n", N);
    if (P < 1 || Q < 1) Fatal("ERROR: an image is at least 1 by 1, not %d by %d.\n", P, Q);
    const long largest = single::LargestBins(kSet, P, Q, N);
    if (largest > INT_MAX || N * largest > INT_MAX)
        Fatal("ERROR: %d projections of a %d by %d image hold more than 2147483647 bins.\n", N, P, Q);
    Geometry g;
    g.directions = single::MakeDirections(kSet, P, N);
    g.params.resize(N);
    MojetteProjectionPARAM(g.params.data(), N, g.directions.data(), P, Q);
    g.maxBins = MaxBins(g.params.data(), N);
    return g;
}

std::vector<std::pair<int, int>> Directions(int n, int width, int height) {
    const Geometry g = MakeGeometry(n, width, height);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < n; ++i) pairs.emplace_back(g.directions[2 * i], g.directions[2 * i + 1]);
    return pairs;
}

py::list Project(const IntArray& image, int n) {
    if (image.ndim() != 2) Fatal("ERROR: an image is a 2-D array of rows and columns.\n");
    const int P = static_cast<int>(image.shape(1)), Q = static_cast<int>(image.shape(0));
    Geometry g = MakeGeometry(n, P, Q);  // before the buffers are had
    const Pixels pixels = CopyPixels(image);
    // A bin sums at most one pixel of each row.
    const long brightest =
        pixels.values.empty() ? 0 : *std::max_element(pixels.values.begin(), pixels.values.end());
    if (brightest * Q > INT_MAX)
        Fatal("ERROR: the bins of a %d rows high image of grey levels up to %ld could exceed 2147483647.\n", Q,
              brightest);
    std::vector<int> buffer(static_cast<std::size_t>(n) * g.maxBins);
    {
        py::gil_scoped_release unlocked;
        zero_tail::MojetteProject(buffer.data(), n, g.params.data(), pixels.values.data(), P, Q);
    }
    py::list projections;
    for (int i = 0; i < n; ++i) {
        const int* first = buffer.data() + static_cast<std::size_t>(i) * g.maxBins;
        IntArray bins(g.params[i].bins);
        std::copy(first, first + g.params[i].bins, bins.mutable_data());
        projections.append(bins);
    }
    return projections;
}

py::array Inverse(const std::vector<IntArray>& projections, int width, int height) {
    const int n = static_cast<int>(projections.size());
    Geometry g = MakeGeometry(n, width, height);
    for (int i = 0; i < n; ++i)
        if (projections[i].ndim() != 1 || projections[i].size() != g.params[i].bins)
            Fatal("ERROR: projection %d of a %d by %d image along (%d, 1) holds %d bins, not %ld.\n", i, width,
                  height, g.params[i].p, g.params[i].bins, static_cast<long>(projections[i].size()));
    std::vector<int> buffer(static_cast<std::size_t>(n) * g.maxBins, 0);
    for (int i = 0; i < n; ++i)
        std::copy(projections[i].data(), projections[i].data() + g.params[i].bins,
                  buffer.begin() + static_cast<std::ptrdiff_t>(i) * g.maxBins);
    std::vector<int> image(static_cast<std::size_t>(width) * height, 0);
    {
        py::gil_scoped_release unlocked;
        InvMojetteProjectConstQ(image.data(), buffer.data(), n, g.maxBins, g.params.data(), width, height,
                                LineSink::Silent());
    }
    // Projections of one image leave every bin at 0; anything else is no image.
    if (std::any_of(buffer.begin(), buffer.end(), [](int bin) { return bin != 0; }))
        Fatal("ERROR: these %d projections are not those of one %d by %d image.\n", n, width, height);
    return ImageArray(image, width, height, LONG_MAX);
}

}  // namespace

void BindTransform(py::module_& m) {
    m.def("_directions", &Directions, py::arg("n"), py::arg("width"), py::arg("height"));
    m.def("_project", &Project, py::arg("image"), py::arg("n"));
    m.def("_inverse", &Inverse, py::arg("projections"), py::arg("width"), py::arg("height"));
}

}  // namespace mojette_python
