// Version 3's model of the single-pass residuals: a bin's terms never read
// the bin itself or a later one (so the decoder, which has only the bins
// before, reads what the encoder read), the coded int turns back into the
// residual for every prediction and sign, and the fitted weights predict a
// raster whose residuals follow their neighbours.
#include "codec/residual_context.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using codec::ResidualContexts;
using codec::ResidualRaster;

std::vector<int> Noise(long count, unsigned seed, int spread) {
    std::vector<int> cells(static_cast<std::size_t>(count));
    std::uint32_t s = seed;
    for (int& c : cells) {
        s = s * 1103515245u + 12345u;
        c = static_cast<int>((s >> 16) % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
    }
    return cells;
}

TEST(ResidualContexts, ABinReadsOnlyTheBinsBeforeItAndTheRasterBefore) {
    for (const int n : {1, 2, 5, 17}) {
        const long bins = 6L * n + 3;
        const std::vector<int> cells = Noise(bins, 7, 50);
        const std::vector<int> previous = Noise(7L * (n + 1), 11, 50);
        const ResidualRaster before{previous.data(), static_cast<long>(previous.size()), n + 1};
        for (long b = 0; b < bins; ++b) {
            // The decoder's raster at bin b: the bins from b on not decoded yet.
            std::vector<int> decoding = cells;
            for (long later = b; later < bins; ++later) decoding[static_cast<std::size_t>(later)] = 999;
            const ResidualRaster full{cells.data(), bins, n}, partial{decoding.data(), bins, n};
            const int j = static_cast<int>(b / n), k = static_cast<int>(b % n);
            EXPECT_EQ(codec::TermsOf(full, before, b, j, k), codec::TermsOf(partial, before, b, j, k))
                << "n = " << n << ", bin " << b;
        }
    }
}

TEST(ResidualContexts, EveryCodedIntTurnsBackIntoItsResidual) {
    const int values[] = {0, 1, -1, 255, -4096, INT_MAX, INT_MIN, INT_MIN + 1};
    for (const bool flip : {false, true}) {
        for (const int prediction : values) {
            for (const int residual : values) {
                ResidualContexts::Choice c;
                c.flip = flip;
                c.prediction = prediction;
                EXPECT_EQ(ResidualContexts::Residual(c, ResidualContexts::Coded(c, residual)), residual)
                    << "flip " << flip << ", prediction " << prediction << ", residual " << residual;
            }
        }
    }
    // A residual at its prediction codes as 0 in either sign.
    ResidualContexts::Choice c;
    c.prediction = -3;
    c.flip = true;
    EXPECT_EQ(ResidualContexts::Coded(c, -3), 0);
    EXPECT_EQ(ResidualContexts::Coded(c, -1), -2);
}

// A raster whose residual is -W / 2 + N / 4 plus a little noise: the fit
// finds weights near -32 and 16 (units of 1/64), and its predictions take
// most of the residuals' size away.
TEST(ResidualContexts, FittedWeightsPredictResidualsThatFollowTheirNeighbours) {
    const int n = 40;
    const long bins = 200L * n;
    std::vector<int> cells(static_cast<std::size_t>(bins));
    const std::vector<int> noise = Noise(bins, 3, 20);
    for (long b = 0; b < bins; ++b) {
        const long w = b >= 1 ? cells[static_cast<std::size_t>(b - 1)] : 0;
        const long north = b >= n ? cells[static_cast<std::size_t>(b - n)] : 0;
        cells[static_cast<std::size_t>(b)] =
            static_cast<int>(std::lround(-0.5 * static_cast<double>(w) + 0.25 * static_cast<double>(north))) +
            noise[static_cast<std::size_t>(b)] * (1 + static_cast<int>(b % 7));
    }
    const ResidualRaster raster{cells.data(), bins, n};
    const codec::RasterWeights weights = codec::FitResidualWeights(raster, {});
    ResidualContexts contexts;
    contexts.start(raster, {}, weights);
    long before = 0, after = 0;
    for (long b = 0; b < bins; ++b) {
        const ResidualContexts::Choice c = contexts.next(b);
        const int coded = ResidualContexts::Coded(c, cells[static_cast<std::size_t>(b)]);
        before += std::labs(cells[static_cast<std::size_t>(b)]);
        after += std::labs(coded);
    }
    EXPECT_LT(static_cast<double>(after), 0.85 * static_cast<double>(before));
    for (const codec::ResidualWeights& band : weights) {
        for (const int w : band) {
            EXPECT_LE(w, codec::kLargestWeight);
            EXPECT_GE(w, -codec::kLargestWeight);
        }
    }
    // Noise this large puts most bins in the busiest band: there the fit is sharp.
    const codec::ResidualWeights& busy = weights[codec::kWeightBands - 1];
    EXPECT_NEAR(busy[codec::kW], -32, 4);
    EXPECT_NEAR(busy[codec::kN], 16, 4);
}

}  // namespace
