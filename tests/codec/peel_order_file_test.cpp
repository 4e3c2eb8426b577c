// The peel-order file: every image and N comes back exactly, including a
// single row or column, and a damaged file is refused with one line.
#include "codec/peel_order_file.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "lib/fatal.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "parallel/threads.hpp"
#include "single/directions.hpp"
#include "tests/codec/damage.hpp"
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

namespace {

using codec_testing::TestImage;

std::vector<TestImage> PeelImages() {
    using namespace testing_support;
    std::vector<int> binary = NoiseImage(19, 11, 5);
    for (int& v : binary) v &= 1;
    std::vector<int> ramp(16 * 9);
    std::iota(ramp.begin(), ramp.end(), 0);
    return {
        codec_testing::CameraCrop(200, 180, 24, 16),
        codec_testing::CameraCrop(300, 40, 15, 26),
        {"1x1", 1, 1, {200}},
        {"row 1x9", 9, 1, {0, 255, 3, 3, 100, 7, 255, 0, 1}},
        {"column 7x1", 1, 7, {9, 8, 250, 7, 6, 0, 255}},
        {"2x2", 2, 2, {0, 255, 255, 0}},
        {"noise 17x14", 17, 14, NoiseImage(17, 14, 3)},
        {"flat 13x19", 13, 19, FlatImage(13, 19, 77)},
        {"maximum value 1, 19x11", 19, 11, binary, 1},
        {"ramp 16x9, maximum value 143", 16, 9, ramp, 143},
    };
}

std::vector<std::uint8_t> FileOf(const TestImage& image, int N) {
    return codec::EncodePeelOrder(image.pixels.data(), image.width, image.height, N, image.maxval);
}

TEST(PeelOrderFile, EveryImageAndNDecodesToTheImage) {
    for (const TestImage& image : PeelImages()) {
        for (const int N : {1, 2, 3, 4, 8, 64}) {
            SCOPED_TRACE(image.name + ", N = " + std::to_string(N));
            const std::vector<std::uint8_t> file = FileOf(image, N);
            const codec::FileHeader h = codec::ReadHeader(file.data(), file.size());
            EXPECT_EQ(h.coder, codec::kPeelOrderCoder);
            EXPECT_EQ(h.N, N);
            const codec::Image decoded = codec::DecodeImage(file);
            EXPECT_EQ(decoded.width, image.width);
            EXPECT_EQ(decoded.height, image.height);
            EXPECT_EQ(decoded.maxval, image.maxval);
            EXPECT_EQ(decoded.pixels, image.pixels);
        }
    }
}

// The order is worked out beside the coder and decoder when there are
// threads to spare: the same file, decoded the same, on any count (an image
// of more pixels than the inverse publishes at a time).
TEST(PeelOrderFile, TheSameFileOnEveryThreadCount) {
    const TestImage image = codec_testing::CameraCrop(0, 0, 300, 200);
    std::vector<std::uint8_t> first;
    for (const int threads : {1, 2, 4}) {
        const parallel::ScopedThreadCount count(threads);
        const std::vector<std::uint8_t> file = FileOf(image, 3);
        if (first.empty()) first = file;
        EXPECT_EQ(file, first) << threads << " threads";
        EXPECT_EQ(codec::DecodeImage(first).pixels, image.pixels) << threads << " threads";
    }
}

// The order is the inverse's: each pixel, when it comes, is the last one
// unknown of a bin of some projection.
TEST(PeelOrderFile, EachPixelIsTheLastUnknownOfOneOfItsBins) {
    const int P = 11, Q = 7;
    for (const int N : {1, 2, 3, 5}) {
        const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, P, N);
        std::vector<ProjParam> proj(static_cast<std::size_t>(N));
        MojetteProjectionPARAM(proj.data(), N, directions.data(), P, Q);
        std::vector<int> order(P * Q, -1);
        ASSERT_EQ(PeelOrder(order.data(), N, proj.data(), P, Q), P * Q) << "N = " << N;
        std::vector<bool> known(P * Q, false);
        for (const int pixel : order) {
            ASSERT_GE(pixel, 0);
            ASSERT_FALSE(known[pixel]) << "pixel " << pixel << " twice";
            const int x = pixel % P, y = pixel / P;
            bool alone = false;
            for (int g = 0; g < N && !alone; ++g) {
                // Bin y p + x holds the pixels (x + k p, y - k).
                alone = true;
                for (int k = -Q; k <= Q; ++k) {
                    const int xk = x + k * proj[g].p, yk = y - k;
                    if (k != 0 && xk >= 0 && xk < P && yk >= 0 && yk < Q && !known[yk * P + xk]) alone = false;
                }
            }
            EXPECT_TRUE(alone) << "N = " << N << ": pixel (" << x << ", " << y << ") taken from no bin";
            known[pixel] = true;
        }
    }
}

TEST(PeelOrderFile, DamagedFilesAreRefusedWithOneLine) {
    const TestImage image = codec_testing::CameraCrop(220, 120, 30, 20);
    const std::vector<std::uint8_t> file = FileOf(image, 3);
    codec_testing::ExpectCutsAndFlipsRefused(file, image.pixels, 5, 2);
    // Header fields changed over the same bytes: N, rounds, mode, coder, size.
    const struct {
        std::size_t at;
        std::uint8_t value;
    } fields[] = {{6, 2}, {6, 0}, {6, 65}, {7, 1}, {19, 1}, {18, 1}, {18, 0}, {18, 12}, {8, 31}, {12, 1}};
    for (const auto& f : fields) {
        codec_testing::ExpectRefusedOrTheImage(codec_testing::Resealed(file, f.at, f.value), image.pixels,
                                               "byte " + std::to_string(f.at) + " = " + std::to_string(f.value));
    }
}

TEST(PeelOrderFile, ArgumentsOutsideItsLimitsAreRefused) {
    const std::vector<int> pixels(12, 3);
    const struct {
        int width, height, N, maxval;
        const char* message;
    } cases[] = {
        {4, 3, 0, 255, "ERROR: number of projections N = 0 is outside the peel order's 1 to 64.\n"},
        {4, 3, 65, 255, "ERROR: number of projections N = 65 is outside the peel order's 1 to 64.\n"},
        {4, 3, 2, 0, "ERROR: maximum value 0 is outside 1 to 255; the coded file holds 8-bit images.\n"},
        {4, 3, 2, 256, "ERROR: maximum value 256 is outside 1 to 255; the coded file holds 8-bit images.\n"},
        {4, 3, 2, 2, "ERROR: pixel 0 holds grey level 3, outside 0 to the maximum value 2.\n"},
        {0, 3, 2, 255, "ERROR: an image of 0 by 3 pixels cannot be coded.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testing_support::FatalMessage([&] {
                      codec::EncodePeelOrder(pixels.data(), c.width, c.height, c.N, c.maxval);
                  }),
                  c.message);
}

}  // namespace
