/*
 * Checks the integer comparison helpers, the correlation of two series with its regression slope,
 * and the smoothing of small images. The correlation takes arrays whose data starts at index 1, so
 * Series begins with a filler and the tests append the real values behind it. Smoothing works in
 * place and row by row, which lets a result depend on pixels already replaced. The expected values
 * come from hand-worked cases or a direct formula.
 */
#include "lib/stats/statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(CompareData, ThreeWayEvenAtTheLimits) {
    // The pairs with both limits rule out comparing by subtraction, since INT_MIN - INT_MAX
    // overflows an int.
    const int pairs[][2] = {{1, 2}, {2, 1}, {5, 5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-1, 0}};
    const int expected[] = {-1, 1, 0, -1, 1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(CompareData(&pairs[i][0], &pairs[i][1]), expected[i]);
}

TEST(CompareData, OrdersQsortAscending) {
    std::vector<int> values{3, INT_MIN, -1, INT_MAX, 0, 3};
    std::qsort(values.data(), values.size(), sizeof(int), CompareData);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST(MaxMinInt, PickTheLargerAndSmaller) {
    EXPECT_EQ(MaxInt(3, 7), 7);
    EXPECT_EQ(MinInt(3, 7), 3);
    EXPECT_EQ(MaxInt(7, 3), 7);
    EXPECT_EQ(MinInt(-7, 3), -7);
    EXPECT_EQ(MaxInt(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(MinInt(4, 4), 4);
}

// Element 0 holds a poison value: it must never be read.
struct Series {
    // After push_back the samples sit at 1..n, so the count passed along is n, one less than the
    // vector's size.
    std::vector<int> x{999999}, y{-999999};
};

TEST(CrossCorrelation, LinesAndFlatSeries) {
    struct Case {
        int (*f)(int);
        double correlation, slope;
    };
    const Case cases[] = {
        {[](int v) { return 2 * v + 3; }, 1.0, 2.0},
        {[](int v) { return -v; }, -1.0, -1.0},
        {[](int) { return 4; }, 0.0, 0.0},  // y flat
    };
    for (const Case& c : cases) {
        Series s;
        for (int v : {1, 4, 2, 8, 5, 7}) {
            s.x.push_back(v);
            s.y.push_back(c.f(v));
        }
        // The start value is none of the expected slopes, so a call that fails to write the slope
        // is noticed.
        double slope = -42.0;
        const double r = CrossCorrelation(s.x.data(), s.y.data(), &slope, 6);
        EXPECT_NEAR(r, c.correlation, 1e-12);
        EXPECT_NEAR(slope, c.slope, 1e-12);
    }
}

TEST(CrossCorrelation, ConstantXGivesZeroAndZeroSlope) {
    Series s;
    for (int v : {1, 5, 9, 2}) {
        // With x constant the divisor of the slope is zero too, and both results must be exactly
        // 0.
        s.x.push_back(6);
        s.y.push_back(v);
    }
    double slope = -42.0;
    EXPECT_EQ(CrossCorrelation(s.x.data(), s.y.data(), &slope, 4), 0.0);
    EXPECT_EQ(slope, 0.0);
}

TEST(CrossCorrelation, TooShortSeriesGiveZero) {
    const int x[] = {0, 5};
    const int y[] = {0, 8};
    double slope = -42.0;
    // A single point has no spread; the slope must still be overwritten with 0, also for a count
    // of 0 below.
    EXPECT_EQ(CrossCorrelation(x, y, &slope, 1), 0.0);
    EXPECT_EQ(slope, 0.0);
    slope = -42.0;
    EXPECT_EQ(CrossCorrelation(x, y, &slope, 0), 0.0);
    EXPECT_EQ(slope, 0.0);
}

TEST(CrossCorrelation, MatchesTextbookFormOnNoisySeries) {
    Series s;
    const int xs[] = {12, 200, 45, 3, 77, 150, 99, 31};
    const int ys[] = {15, 180, 60, 0, 70, 161, 90, 44};
    for (int i = 0; i < 8; ++i) {
        s.x.push_back(xs[i]);
        s.y.push_back(ys[i]);
    }
    double mx = 0, my = 0;
    for (int i = 0; i < 8; ++i) mx += xs[i], my += ys[i];
    mx /= 8, my /= 8;
    // These are sums about the means. The slope divides by sxx alone, so exchanging x and y would
    // alter it but not r.
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < 8; ++i) {
        sxx += (xs[i] - mx) * (xs[i] - mx);
        syy += (ys[i] - my) * (ys[i] - my);
        sxy += (xs[i] - mx) * (ys[i] - my);
    }
    double slope = 0;
    const double r = CrossCorrelation(s.x.data(), s.y.data(), &slope, 8);
    EXPECT_NEAR(r, sxy / std::sqrt(sxx * syy), 1e-12);
    EXPECT_NEAR(slope, sxy / sxx, 1e-12);
}

TEST(Mean, ThreeByThreeChangesOnlyTheCentre) {
    std::vector<int> flat(9, 10);
    Mean(flat.data(), 3, 3);
    EXPECT_EQ(flat, std::vector<int>(9, 10));

    std::vector<int> hole(9, 10);
    hole[4] = 0;
    Mean(hole.data(), 3, 3);
    std::vector<int> expected(9, 10);
    // The centre counts twice beside its 8 neighbours: (80 + 2 * 0) / 10 = 8. A flat image stays
    // as it is, since (80 + 20) / 10 = 10.
    expected[4] = 8;
    EXPECT_EQ(hole, expected);
}

TEST(Mean, UsesAlreadySmoothedNeighboursAndTruncatesTowardZero) {
    // 4 x 3: centres (1,1) then (2,1). After the first, its new value feeds the second.
    std::vector<int> image{0, 0, 0, 0,
                           0, 50, 0, 0,
                           0, 0, 0, -7};
    Mean(image.data(), 4, 3);
    EXPECT_EQ(image[5], 10);             // (8 neighbours 0 + 50 + 50) / 10
    // Reading the old left value 50 would give (50 - 7) / 10 = 4; the new value 10 gives 3 / 10 =
    // 0.
    EXPECT_EQ(image[6], (10 - 7) / 10);  // smoothed left neighbour 10, corner -7
    EXPECT_EQ(image[11], -7);            // border untouched
}

TEST(Mean, TooSmallImagesAndExtremesAreSafe) {
    std::vector<int> line{1, 2, 3};
    // With a side below 3 no pixel has 8 neighbours, so nothing may change.
    Mean(line.data(), 3, 1);
    Mean(line.data(), 1, 3);
    Mean(line.data(), 0, 0);
    EXPECT_EQ(line, (std::vector<int>{1, 2, 3}));
    std::vector<int> big(9, INT_MAX);
    Mean(big.data(), 3, 3);
    // The weighted sum is ten times INT_MAX, which needs more than 32 bits before the division
    // brings it back.
    EXPECT_EQ(big[4], INT_MAX);
}

TEST(MeanFloat, SameSmoothingInSinglePrecision) {
    std::vector<float> hole(9, 10.0f);
    hole[4] = 0.0f;
    MeanFloat(hole.data(), 3, 3);
    EXPECT_EQ(hole[4], 8.0f);
    EXPECT_EQ(hole[0], 10.0f);
    std::vector<float> fraction(9, 0.0f);
    fraction[4] = 1.0f;
    MeanFloat(fraction.data(), 3, 3);
    // The centre's double weight gives 2 / 10, a fraction that integer division would cut to 0.
    EXPECT_EQ(fraction[4], 2.0f / 10.0f);
}

}  // namespace
