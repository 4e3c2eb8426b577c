#pragma once
// Projections of a test image as the context programs make them: directions
// (ceil(P / N) + i, 1), zero tails, N + 1 slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/mojette/projection.hpp"
#include "single/directions.hpp"
#include "single/raster.hpp"
#include "tests/support/support.hpp"

namespace context_testing {

struct Projected {
    int P = 0, Q = 0, N = 0, rows = 0;
    long maxBins = 0;
    std::vector<ProjParam> params;
    std::vector<int> cells;

    // Only for reading the geometry: nothing is written through it.
    single::ProjectionBuffer buffer() const { return single::ProjectionBuffer(const_cast<int*>(cells.data()), N, maxBins); }
    single::Raster raster(int i) const {
        return single::RasterOf(buffer(), params.data(), i, rows, params[i].p);
    }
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
    pr.cells.assign((N + 1) * pr.maxBins, 0);
    zero_tail::MojetteProject(pr.cells.data(), N, pr.params.data(), image.data(), P, Q);
    return pr;
}

// Every raster cell of `decoded` holds the projected bin.
inline void ExpectRastersRebuilt(const Projected& pr, const std::vector<int>& decoded) {
    for (int i = 0; i < pr.N; ++i) {
        const single::Raster r = pr.raster(i);
        for (long c = r.start; c < r.start + r.cells; ++c)
            ASSERT_EQ(decoded[c], pr.cells[c]) << "projection " << i << ", raster cell " << c - r.start;
    }
}

// Vertical stripes of 0 and 255, `width` columns each.
inline std::vector<int> StripeImage(int P, int Q, int width) {
    std::vector<int> pixels(static_cast<std::size_t>(P) * Q);
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < P; ++x) pixels[static_cast<std::size_t>(y) * P + x] = (x / width) % 2 ? 255 : 0;
    return pixels;
}

// The kinds of image the coder and decoder tests run on.
enum class Kind { Smooth, Noise, Flat0, Flat255, Stripes };

struct Case {
    const char* name;
    Kind kind;
    int P, Q, N;
};

// Noise from `noiseSeed`, stripes `stripeWidth` columns wide.
inline std::vector<int> KindImage(Kind kind, int P, int Q, unsigned noiseSeed, int stripeWidth) {
    switch (kind) {
        case Kind::Smooth: return testing_support::SmoothImage(P, Q);
        case Kind::Noise: return testing_support::NoiseImage(P, Q, noiseSeed);
        case Kind::Flat0: return testing_support::FlatImage(P, Q, 0);
        case Kind::Flat255: return testing_support::FlatImage(P, Q, 255);
        case Kind::Stripes: return StripeImage(P, Q, stripeWidth);
    }
    return {};
}

// The image that a round makes from a P by Q image (P >= Q), from its
// definition: the last projection's raster, Q + N - 1 rows of
// ceil(P / N) + N - 1 columns, turned on its side when not wider than high.
struct RoundImage {
    int P, Q;
    bool turned;
};

inline RoundImage NextRoundImage(int P, int Q, int N) {
    const int rows = Q + N - 1, columns = (P + N - 1) / N + N - 1;
    const bool turned = rows >= columns;
    return turned ? RoundImage{rows, columns, true} : RoundImage{columns, rows, false};
}

// Runs the rest of a test inside `dir`, where the coders find ./output/.
class InFolder {
public:
    explicit InFolder(const std::string& dir) {
        char* here = getcwd(nullptr, 0);
        previous_ = here ? here : ".";
        std::free(here);
        if (chdir(dir.c_str()) != 0) previous_.clear();
    }
    ~InFolder() {
        if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        }
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::string previous_;
};

}  // namespace context_testing
