/*
 * Pins down the element-wise buffer routines: copies, conversions, XOR, arithmetic and
 * transposition, for the element types each supports. The caller owns the buffers and passes
 * either a count or a width and height, and the arithmetic routines write their result over the
 * first operand. Much of the file fixes edge behaviour that a faster rewrite could easily change:
 * overlapping copies, rounding, wrapping, tiny divisors and non-positive sizes.
 */
#include "lib/image/buffer_ops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

TEST(ImageCopy, CopiesCountElementsAndNoMore) {
    std::vector<int> source{1, -2, 3, 4};
    // The fifth element is a guard: it must still be 9 after four elements are copied.
    std::vector<int> destination(5, 9);
    ImageCopy(destination.data(), source.data(), 4);
    EXPECT_EQ(destination, (std::vector<int>{1, -2, 3, 4, 9}));
}

TEST(ImageCopy, ZeroOrNegativeCountChangesNothing) {
    std::vector<int> source{1, 2};
    std::vector<int> destination{7, 8};
    ImageCopy(destination.data(), source.data(), 0);
    // Converted to an unsigned size, -3 would become a huge length, so negative counts have to be
    // caught first.
    ImageCopy(destination.data(), source.data(), -3);
    EXPECT_EQ(destination, (std::vector<int>{7, 8}));
}

// The predictors roll their three-line windows up by one line in place.
TEST(ImageCopy, WindowRollUpWithinOneBuffer) {
    std::vector<int> window{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // With lines of three elements, lines two and three move to one and two. Going forward, each
    // element is read before it is overwritten; the last line keeps its old values.
    ImageCopy(window.data(), window.data() + 3, 6);
    EXPECT_EQ(window, (std::vector<int>{4, 5, 6, 7, 8, 9, 7, 8, 9}));
}

// A forward visit into a destination just after the source repeats the
// leading elements; the copy must keep that meaning.
TEST(ImageCopy, DestinationInsideSourceRepeatsLikeForwardVisit) {
    std::vector<int> buffer{1, 2, 3, 4, 5, 6};
    // Elements 2 and 3 receive 1 and 2, and elements 4 and 5 then read those new values. A memmove
    // would give 1, 2, 1, 2, 3, 4 instead.
    ImageCopy(buffer.data() + 2, buffer.data(), 4);
    EXPECT_EQ(buffer, (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST(ImageCopyFloat, CopiesBitForBit) {
    float nan_with_payload;
    const unsigned bits = 0x7fc12345u;
    std::memcpy(&nan_with_payload, &bits, sizeof bits);
    std::vector<float> source{-0.0f, nan_with_payload, 1.5f};
    std::vector<float> destination(3, 0.0f);
    ImageCopyFloat(destination.data(), source.data(), 3);
    // Bytes are compared because NaN is unequal to itself and -0.0 equals 0.0, so a comparison by
    // value would fail on the first and miss a lost sign on the second.
    EXPECT_EQ(std::memcmp(destination.data(), source.data(), sizeof(float) * 3), 0);
}

TEST(ImageCopyDoubleAndComplex, CopyEveryPart) {
    std::vector<double> source{1.25, -2.5};
    std::vector<double> destination(2);
    ImageCopyDouble(destination.data(), source.data(), 2);
    EXPECT_EQ(destination, source);

    std::vector<Complex> csource{{1.0, -1.0}, {2.0, 3.5}};
    std::vector<Complex> cdestination(2, Complex{0.0, 0.0});
    ImageCopyComplex(cdestination.data(), csource.data(), 2);
    EXPECT_EQ(cdestination[1].re, 2.0);
    EXPECT_EQ(cdestination[1].im, 3.5);
    EXPECT_EQ(cdestination[0].im, -1.0);
}

TEST(ImageCopyIntToFloat, ExactUpTo2Pow24ThenNearest) {
    // A float has 24 significant bits, so above 2^24 neighbouring values are 2 apart and 2^24 + 1
    // falls exactly halfway.
    std::vector<int> source{0, -7, 1 << 24, (1 << 24) + 1};
    std::vector<float> destination(4);
    ImageCopyIntToFloat(destination.data(), source.data(), 4);
    EXPECT_EQ(destination[0], 0.0f);
    EXPECT_EQ(destination[1], -7.0f);
    EXPECT_EQ(destination[2], 16777216.0f);
    EXPECT_EQ(destination[3], 16777216.0f);  // ties to even
}

TEST(ImageCopyFloatToInt, RoundsHalvesToEven) {
    struct Case {
        float in;
        int out;
    };
    // Adding one half and truncating would turn 2.5 into 3; here a half goes to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {1.49f, 1}, {-0.5f, 0},
                          {-1.5f, -2}, {0.0f, 0}, {254.51f, 255}};
    for (const Case& c : cases) {
        // A nonzero start value exposes a conversion that writes nothing, which the cases
        // expecting 0 would otherwise hide.
        int out = 12345;
        ImageCopyFloatToInt(&out, &c.in, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(ImageCopyFloatToInt, OutOfRangeSaturatesAndNanGivesZero) {
    // A plain cast of these values to int is undefined in C++, so the limits and NaN need explicit
    // handling.
    std::vector<float> source{1e20f, -1e20f, std::nanf("")};
    std::vector<int> destination(3, 1);
    ImageCopyFloatToInt(destination.data(), source.data(), 3);
    EXPECT_EQ(destination, (std::vector<int>{INT_MAX, INT_MIN, 0}));
}

TEST(ImageXOR, TwiceRestoresFirst) {
    std::vector<int> first{0, -1, 12345, INT_MIN};
    const std::vector<int> original = first;
    const std::vector<int> second{-1, 0x0f0f0f0f, 77, INT_MAX};
    ImageXOR(first.data(), second.data(), 4);
    EXPECT_EQ(first[0], -1);
    // INT_MIN has just the sign bit set and INT_MAX all the others, so together they give all
    // ones, which is -1.
    EXPECT_EQ(first[3], -1);
    ImageXOR(first.data(), second.data(), 4);
    EXPECT_EQ(first, original);
}

TEST(ImageAddSubtract, IntWrapsAsTwosComplement) {
    std::vector<int> first{INT_MAX, INT_MIN, 5};
    const std::vector<int> second{1, 1, -7};
    // Signed overflow is undefined in C++, so the wrap has to come from unsigned arithmetic.
    // INT_MAX + 1 becomes INT_MIN, and the subtraction below brings it back.
    ImageAdd(first.data(), second.data(), 3);
    EXPECT_EQ(first, (std::vector<int>{INT_MIN, INT_MIN + 1, -2}));
    ImageSubtract(first.data(), second.data(), 3);
    EXPECT_EQ(first, (std::vector<int>{INT_MAX, INT_MIN, 5}));
}

TEST(ImageAddSubtract, FloatAndDoubleInTheirOwnPrecision) {
    std::vector<float> f{1.0f, 0.5f};
    const std::vector<float> g{1e-8f, 0.25f};
    ImageAddFloat(f.data(), g.data(), 2);
    EXPECT_EQ(f[0], 1.0f);  // 1 + 1e-8 is 1 in single precision
    EXPECT_EQ(f[1], 0.75f);
    ImageSubtractFloat(f.data(), g.data(), 2);
    EXPECT_EQ(f[1], 0.5f);

    std::vector<double> d{1.0, 0.5};
    const std::vector<double> e{1e-8, 0.25};
    ImageAddDouble(d.data(), e.data(), 2);
    // The addend that vanished in single precision survives here, so the double routine must not
    // pass through float.
    EXPECT_EQ(d[0], 1.0 + 1e-8);
    ImageSubtractDouble(d.data(), e.data(), 2);
    EXPECT_EQ(d[1], 0.5);
}

TEST(ImageMultiply, ProcessesWidthTimesHeightOnly) {
    std::vector<float> f{1, 2, 3, 4, 5, 6, 7};
    const std::vector<float> g(7, 2.0f);
    // Width 3 times height 2 covers six elements, so the seventh stays 7.
    ImageMultiplyFloat(f.data(), g.data(), 3, 2);
    EXPECT_EQ(f, (std::vector<float>{2, 4, 6, 8, 10, 12, 7}));

    std::vector<double> d{1.5, 2};
    const std::vector<double> e{2, -3};
    ImageMultiplyDouble(d.data(), e.data(), 2, 1);
    EXPECT_EQ(d, (std::vector<double>{3, -6}));
}

TEST(ImageShapeOperations, ZeroOrNegativeShapeChangesNothing) {
    std::vector<double> d{1, 2};
    const std::vector<double> e{5, 5};
    // The pair (-2, -2) has the positive product 4, so testing the product alone would let it
    // through and run past these two-element buffers. Each side has to be tested separately.
    const int shapes[][2] = {{0, 2}, {2, 0}, {-1, 2}, {2, -1}, {-2, -2}};
    for (const auto& s : shapes) {
        ImageMultiplyDouble(d.data(), e.data(), s[0], s[1]);
        ImageDivideDouble(d.data(), e.data(), s[0], s[1]);
    }
    EXPECT_EQ(d, (std::vector<double>{1, 2}));
    std::vector<int> image{1, 2, 3, 4};
    ImageTranspose(image.data(), -2, -2);
    ImageTranspose(image.data(), 0, 4);
    EXPECT_EQ(image, (std::vector<int>{1, 2, 3, 4}));
}

TEST(ImageDivideDouble, DividesOnlyAboveOneTenth) {
    struct Case {
        double numerator, divisor, result;
    };
    // The magnitude of the divisor must exceed 0.1 strictly: 0.1 itself gives 0, while -0.2
    // divides to -5. A refused divisor sets the result to 0 instead of keeping the numerator, and
    // NaN is refused because comparisons with it are false.
    const Case cases[] = {{1.0, 0.1, 0.0},  {1.0, -0.1, 0.0}, {1.0, -0.2, -5.0}, {1.0, 0.0, 0.0},
                          {3.0, 0.05, 0.0}, {3.0, 2.0, 1.5},  {1.0, std::nan(""), 0.0}};
    for (const Case& c : cases) {
        double first = c.numerator;
        ImageDivideDouble(&first, &c.divisor, 1, 1);
        EXPECT_EQ(first, c.result) << c.divisor;
    }
}

TEST(ImageDivideFloat, NearestFloatToOneTenthIsAboveAndDivides) {
    std::vector<float> first{1.0f, 1.0f, 1.0f, 4.0f};
    // 0.1f is about 0.1000000015, so it passes when compared with the double 0.1 but would fail a
    // strict comparison with 0.1f.
    const std::vector<float> divisor{0.1f, 0.0f, -0.05f, std::nanf("")};
    ImageDivideFloat(first.data(), divisor.data(), 2, 2);
    EXPECT_EQ(first[0], 10.0f);
    EXPECT_EQ(first[1], 0.0f);
    EXPECT_EQ(first[2], 0.0f);
    EXPECT_EQ(first[3], 0.0f);
    for (float v : first) EXPECT_TRUE(std::isfinite(v));
}

// Reference: element (r, c) of a width-wide source goes to c * height + r.
std::vector<int> ReferenceTranspose(const std::vector<int>& source, int width, int height) {
    // Written as a plain index mapping into a second buffer, so it shares no loop order with the
    // routines it checks.
    std::vector<int> result(source.size());
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) result[static_cast<std::size_t>(c) * height + r] = source[r * width + c];
    return result;
}

TEST(ImageTranspose, WorkedExampleTwoByThree) {
    // The rows are (1, 2), (3, 4) and (5, 6); reading down the columns gives 1, 3, 5 and then 2,
    // 4, 6.
    std::vector<int> image{1, 2, 3, 4, 5, 6};  // width 2, height 3
    const std::vector<int> expected{1, 3, 5, 2, 4, 6};
    std::vector<int> copy(6, 0);
    ImageTransposeCopy(copy.data(), image.data(), 2, 3);
    EXPECT_EQ(copy, expected);
    ImageTranspose(image.data(), 2, 3);
    EXPECT_EQ(image, expected);
}

TEST(ImageTranspose, BothLoopOrdersMatchReferenceAndInvert) {
    // Wide, tall, square and single-line shapes are mixed so that both width > height and height >
    // width occur.
    const int shapes[][2] = {{3, 2}, {2, 3}, {5, 5}, {7, 3}, {3, 7}, {1, 6}, {6, 1}, {1, 1}, {64, 17}};
    for (const auto& s : shapes) {
        const int width = s[0], height = s[1];
        std::vector<int> source(static_cast<std::size_t>(width) * height);
        // Consecutive values are all different, so any misplaced element shows up.
        std::iota(source.begin(), source.end(), -3);
        const std::vector<int> expected = ReferenceTranspose(source, width, height);

        std::vector<int> copy(source.size(), 0);
        ImageTransposeCopy(copy.data(), source.data(), width, height);
        EXPECT_EQ(copy, expected) << width << "x" << height;

        std::vector<int> in_place = source;
        ImageTranspose(in_place.data(), width, height);
        EXPECT_EQ(in_place, expected) << width << "x" << height;
        // After the first transpose the image is height elements wide, so the arguments must be
        // swapped to undo it.
        ImageTranspose(in_place.data(), height, width);
        EXPECT_EQ(in_place, source) << width << "x" << height;
    }
}

TEST(ImageTranspose, SingleRowOrColumnLeavesMemoryUnchanged) {
    std::vector<int> row{4, 8, 15, 16, 23};
    // With height 1, element (0, c) goes to index c * 1 + 0 = c, so nothing moves; a single column
    // works out the same way.
    ImageTranspose(row.data(), 5, 1);
    EXPECT_EQ(row, (std::vector<int>{4, 8, 15, 16, 23}));
    ImageTranspose(row.data(), 1, 5);
    EXPECT_EQ(row, (std::vector<int>{4, 8, 15, 16, 23}));
}

}  // namespace
