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

std::vector<std::uint8_t> FileOf(const TestImage& image, int N, int bandRows = 0) {
    return codec::EncodePeelOrder(image.pixels.data(), image.width, image.height, N, image.maxval, nullptr, bandRows);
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
// threads to spare, and bands are coded and decoded side by side: the same
// file, decoded the same, on any count (an image of more pixels than the
// inverse publishes at a time; one band, then four).
TEST(PeelOrderFile, TheSameFileOnEveryThreadCount) {
    const TestImage image = codec_testing::CameraCrop(0, 0, 300, 200);
    for (const int bandRows : {0, 60}) {
        std::vector<std::uint8_t> first;
        for (const int threads : {1, 2, 4}) {
            const parallel::ScopedThreadCount count(threads);
            const std::vector<std::uint8_t> file = FileOf(image, 3, bandRows);
            if (first.empty()) first = file;
            EXPECT_EQ(file, first) << threads << " threads, band rows " << bandRows;
            EXPECT_EQ(codec::DecodeImage(first).pixels, image.pixels) << threads << " threads, band rows " << bandRows;
        }
    }
}

// Bands of any height, the last one shorter or of a single row, and one
// band when they are the height or more.
TEST(PeelOrderFile, BandsOfEveryHeightDecodeToTheImage) {
    const TestImage images[] = {codec_testing::CameraCrop(100, 100, 37, 29), {"column 1x7", 1, 7, {9, 8, 250, 7, 6, 0, 255}}};
    for (const TestImage& image : images) {
        for (const int rows : {1, 2, 3, 7, 28, 29, 1000}) {
            for (const int N : {1, 2, 5}) {
                SCOPED_TRACE(image.name + ", band rows " + std::to_string(rows) + ", N = " + std::to_string(N));
                codec::EncodeFigures figures;
                const std::vector<std::uint8_t> file = codec::EncodePeelOrder(
                    image.pixels.data(), image.width, image.height, N, image.maxval, &figures, rows);
                EXPECT_EQ(figures.bandRows, std::min(rows, image.height));
                EXPECT_EQ(codec::DecodeImage(file).pixels, image.pixels);
            }
        }
    }
}

// The encoder's own bands: at least kPeelBandPixels pixels and at most
// kMostPeelBands of them; a small image is one band.
TEST(PeelOrderFile, TheEncodersBandsHoldEnoughPixelsAndAreFew) {
    const struct {
        int width, height, rows;
    } cases[] = {{512, 512, 256}, {384, 303, 303}, {512, 256, 256}, {2048, 2048, 512}, {1411, 1411, 353},
                 {64, 100000, 25000}, {1, 7, 7}, {0x7FFFFFFF, 3, 1}, {600, 400, 219}};
    for (const auto& c : cases)
        EXPECT_EQ(codec::PeelBandRows(c.width, c.height), c.rows) << c.width << " x " << c.height;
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

// The band table read before any band: rows outside 1 to the height, a
// band's size beyond the bytes left or leaving the next bands too few.
TEST(PeelOrderFile, ADamagedBandTableIsRefusedWithOneLine) {
    const TestImage image = codec_testing::CameraCrop(220, 120, 30, 20);
    const std::vector<std::uint8_t> file = FileOf(image, 2, 6);  // bands of 6, 6, 6 and 2 rows
    codec_testing::ExpectCutsAndFlipsRefused(file, image.pixels, 7, 3);
    const std::size_t rowsAt = codec::kHeaderBytes, firstSizeAt = rowsAt + codec::kBandRowsBytes;
    const struct {
        std::size_t at;
        int value;
        const char* start;  // of the message
    } cases[] = {
        {rowsAt, 0, "ERROR: the file's bands of 0 rows are outside 1 to its height, 20.\n"},
        {rowsAt, 21, "ERROR: the file's bands of 21 rows are outside 1 to its height, 20.\n"},
        {rowsAt, 1, "ERROR: the file's band "},  // sizes read from the bands' bytes
        {firstSizeAt + 7, 1, "ERROR: the file's band 0 declares "},  // a size of 2^56 and more
        {firstSizeAt + 2, 0x7F, "ERROR: the file's band 0 declares "},
        {firstSizeAt + 8, 0, "ERROR: the file's coded pixels do not end where their bytes do.\n"},
    };
    for (const auto& c : cases) {
        const std::string message =
            testing_support::FatalMessage([&] { codec::DecodeImage(codec_testing::Resealed(file, c.at, c.value)); });
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << "byte " << c.at << " = " << c.value << ": " << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
}

// Two bands damaged: the first one's failure is told on any thread count,
// with the number of its pixel in the whole image.
TEST(PeelOrderFile, TheFirstDamagedBandIsToldOnEveryThreadCount) {
    const TestImage image = codec_testing::CameraCrop(0, 300, 64, 64);
    const std::vector<std::uint8_t> file = FileOf(image, 2, 16);
    std::vector<std::uint8_t> damaged = file;
    for (std::size_t at = damaged.size() - 400; at < damaged.size(); at += 37) damaged[at] ^= 0x5A;
    const std::size_t secondBand = codec::kHeaderBytes + codec::kBandRowsBytes + 3 * codec::kBandSizeBytes + 8;
    const std::uint64_t firstSize = [&] {
        std::uint64_t v = 0;
        for (int k = 0; k < codec::kBandSizeBytes; ++k)
            v |= static_cast<std::uint64_t>(file[codec::kHeaderBytes + codec::kBandRowsBytes + k]) << (8 * k);
        return v;
    }();
    for (std::size_t at = secondBand + firstSize; at < secondBand + firstSize + 60; at += 7) damaged[at] ^= 0xA5;
    codec::SealFile(damaged.data(), damaged.size());
    std::string first;
    for (const int threads : {1, 2, 4}) {
        const parallel::ScopedThreadCount count(threads);
        const std::string message = testing_support::FatalMessage([&] { codec::DecodeImage(damaged); });
        if (first.empty()) first = message;
        EXPECT_EQ(message, first) << threads << " threads";
    }
    EXPECT_EQ(first.rfind("ERROR: ", 0), 0u) << first;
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
