#pragma once
// Projections of a test image as the context programs make them, and the
// checks and pictures the context tests share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/mojette/projection.hpp"
#include "single/directions.hpp"
#include "single/raster.hpp"
#include "tests/support/projected_image.hpp"
#include "tests/support/support.hpp"

namespace context_testing {

using test_projections::Project;
using test_projections::Projected;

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
