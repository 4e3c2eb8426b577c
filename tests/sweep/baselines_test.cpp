// The standard coders beside the Mojette ones: each stream decodes to the
// image it coded at every depth, and the entropies follow their definitions.
#include "sweep/baselines.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "codec/auto_choice.hpp"
#include "sweep/rows.hpp"
#include "tests/support/support.hpp"

namespace {

InputImage Image(int width, int height, std::vector<int> pixels, int maxval) {
    InputImage image;
    image.width = width;
    image.height = height;
    image.maxval = maxval;
    image.pixels = std::move(pixels);
    image.kind = "pgm";
    return image;
}

// Every level 0 ... maxval, from a picture's values.
std::vector<int> Folded(std::vector<int> pixels, int maxval) {
    // With maxval 3 a value of 77 becomes 77 % 4 = 1. For maxval 1, 3 and 15 the divisor divides
    // 256, so evenly spread noise stays evenly spread.
    for (int& v : pixels) v %= maxval + 1;
    return pixels;
}

std::vector<int> Scaled(std::vector<int> pixels, int factor, int maxval) {
    // The clamp keeps samples legal for larger factors. The factors used below do not reach it:
    // 255 * 251 = 64005 is under 65535, and 255 * 15 = 3825 is under 4095.
    for (int& v : pixels) v = std::min(maxval, v * factor);
    return pixels;
}

// Median edge detector as LOCO-I states it, on a = W, b = N, c = NW.
int TextbookMed(int a, int b, int c) {
    // With a = 10 and b = 20, c = 25 predicts 10, c = 5 predicts 20, and c = 12 predicts 10 + 20 -
    // 12 = 18. In the last branch c lies strictly between a and b, so the prediction does too.
    if (c >= std::max(a, b)) return std::min(a, b);
    if (c <= std::min(a, b)) return std::max(a, b);
    return a + b - c;
}

TEST(Baselines, StandardCoders_EveryDepth_DecodeToTheImageAndRowsOk) {
    // The depths run over 8, 16, 12, 1, 2 and 4 bits, and the last image is a single pixel, which
    // has no neighbours to predict from.
    const InputImage cases[] = {
        Image(17, 13, testing_support::SmoothImage(17, 13), 255),
        Image(16, 9, testing_support::NoiseImage(16, 9, 7), 255),
        Image(11, 7, Scaled(testing_support::SmoothImage(11, 7), 251, 65535), 65535),
        Image(10, 6, Scaled(testing_support::NoiseImage(10, 6, 3), 15, 4095), 4095),
        Image(8, 8, Folded(testing_support::NoiseImage(8, 8, 1), 1), 1),
        Image(13, 5, Folded(testing_support::NoiseImage(13, 5, 2), 3), 3),
        Image(9, 9, Folded(testing_support::NoiseImage(9, 9, 5), 15), 15),
        Image(1, 1, {77}, 255),
    };
    for (const InputImage& image : cases) {
        const std::string name = std::to_string(image.width) + "x" + std::to_string(image.height) + " maxval " +
                                 std::to_string(image.maxval);
        EXPECT_EQ(image.pixels, sweep::DecodeJpegLs(sweep::CodeJpegLs(image))) << name;
        EXPECT_EQ(image.pixels, sweep::DecodePng(sweep::CodePng(image))) << name;
        EXPECT_EQ(image.pixels, sweep::DecodeJpegXl(sweep::CodeJpegXl(image), image.maxval)) << name;
        const std::vector<sweep::Record> rows = sweep::BaselineRows("x.pgm", image);
        // An ASSERT, because the loop below indexes six rows and must not run on a shorter vector.
        ASSERT_EQ(6u, rows.size());
        for (int m = 0; m < 6; ++m) {
            const sweep::Record& r = rows[m];
            EXPECT_EQ(sweep::kBaselineMethods[m], r[sweep::kBMethod]);
            // The coded file holds 8-bit images: deeper ones are its refusal.
            if (m == 5 && image.maxval > 255) {
                // rfind with position 0 can only match at the start, so this tests for a prefix.
                // The continue skips the stod calls below, which throw on a field that holds no
                // number.
                EXPECT_EQ(r[sweep::kBStatus].rfind("error: ERROR: ", 0), 0u) << name << ": " << r[sweep::kBStatus];
                continue;
            }
            EXPECT_EQ("ok", r[sweep::kBStatus]) << name << " " << r[sweep::kBMethod];
            const double bytes = std::stod(r[sweep::kBBytes]), bpp = std::stod(r[sweep::kBBpp]);
            // From row 2 on, the byte count is measured and the bits per pixel follow from it: 10
            // bytes for one pixel make 80. Rows 0 and 1 are entropies, where the bits per pixel
            // come first and the bytes are rounded up from them.
            if (m >= 2) {
                EXPECT_DOUBLE_EQ(8.0 * bytes / static_cast<double>(image.pixels.size()), bpp) << name;
            } else {
                EXPECT_EQ(std::ceil(bpp * static_cast<double>(image.pixels.size()) / 8.0), bytes) << name;
            }
        }
    }
}

TEST(Baselines, Entropies_TwoLevelsAndFlat_FollowTheirDefinitions) {
    // 32 pixels of each level give both a probability of 1/2, hence exactly one bit per pixel,
    // however far apart the levels are.
    std::vector<int> halves(64, 0);
    std::fill(halves.begin() + 32, halves.end(), 255);
    EXPECT_DOUBLE_EQ(1.0, sweep::PixelEntropy(Image(8, 8, halves, 255)));
    // A flat image: only the first pixel, predicted from the zeros above, costs.
    const double p = 1.0 / 16;
    // The first residual is 90 and the other 15 are 0, so the two probabilities are 1/16 and
    // 15/16, and the entropy is about 0.337 bits per pixel.
    EXPECT_NEAR(-(p * std::log2(p) + (1 - p) * std::log2(1 - p)),
                sweep::MedResidualEntropy(Image(4, 4, std::vector<int>(16, 90), 255)), 1e-12);
}

TEST(Baselines, MedResiduals_EqualTextbookWithJpegLsEdges) {
    const int w = 9, h = 7;
    const InputImage image = Image(w, h, testing_support::NoiseImage(w, h, 11), 255);
    const std::vector<int> residuals = sweep::MedResiduals(image);
    auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Outside the image, the row above counts as 0, and a missing left or upper left
            // neighbour takes the value of b. The first row is therefore predicted from the left
            // pixel alone, and the first column from the pixel above.
            const int b = y > 0 ? at(x, y - 1) : 0;
            const int a = x > 0 ? at(x - 1, y) : b;
            const int c = x > 0 && y > 0 ? at(x - 1, y - 1) : b;
            // Residuals are compared as plain signed differences, not wrapped to the range of the
            // samples.
            EXPECT_EQ(at(x, y) - TextbookMed(a, b, c), residuals[static_cast<std::size_t>(y) * w + x]) << x << "," << y;
        }
}

TEST(Baselines, ImageBeyondJpegLsLimits_ErrorInItsRowOthersOk) {
    // The width is one more than the limit of 65535. The other coders take it, so the test can
    // show that one refusal stays in its own row.
    const InputImage wide = Image(65536, 1, std::vector<int>(65536, 3), 255);
    const std::vector<sweep::Record> rows = sweep::BaselineRows("wide.pgm", wide);
    EXPECT_EQ("error: ERROR: JPEG-LS takes at most 65535 columns and rows, not 65536 x 1.", rows[2][sweep::kBStatus]);
    EXPECT_EQ("", rows[2][sweep::kBBytes]);
    EXPECT_EQ("ok", rows[3][sweep::kBStatus]);
    EXPECT_EQ("ok", rows[4][sweep::kBStatus]);
    EXPECT_EQ("ok", rows[5][sweep::kBStatus]);  // the default file: the peel order codes a single row
}

// The default file's row is mojette-encode's file with no option, byte for byte.
TEST(Baselines, TheDefaultFileIsTheEncodersOwnChoice) {
    // The image is 8 bits deep, which the default file can hold, so row 5 carries a byte count
    // here and not an error.
    const InputImage image = Image(37, 29, testing_support::NoiseImage(37, 29, 4), 255);
    const std::vector<sweep::Record> rows = sweep::BaselineRows("x.pgm", image);
    EXPECT_EQ(std::to_string(codec::EncodeAuto(image.pixels, image.width, image.height, 255, {}).file.size()),
              rows[5][sweep::kBBytes]);
}

}  // namespace
