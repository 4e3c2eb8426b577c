/*
 * Checks the reversible mappings between signed prediction errors and non-negative symbols, and
 * two foldings of the 8-bit grey levels. The exhaustive error tests map an error to its symbol and
 * hand that symbol to the inverse with the same prediction, since the prediction decides how a
 * symbol is read. Counting hits per symbol shows that the mapping leaves no gap and no duplicate.
 * The folds rewrite an array in place, so their round trips run forward and back on one buffer.
 */
#include "lib/predict/residual_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

namespace {

// Every prediction 0..M: the errors of true values 0..M take each symbol of
// 0..M exactly once, and UnmapError gives each error back.
TEST(RemapBounded, OneToOneOntoZeroToM) {
    for (int M : {0, 1, 2, 5, 6, 255, 255 * 3, 255 * 8}) {
        for (int xhat = 0; xhat <= M; ++xhat) {
            std::vector<int> hits(M + 1, 0);
            // A true value x gives e = x - xhat, so M + 1 errors share M + 1 symbols. With xhat 2
            // and M 5 the errors -2, -1, 0, 1, 2, 3 become 4, 2, 0, 1, 3, 5.
            for (int e = -xhat; e <= M - xhat; ++e) {
                const int m = remap_bounded::remapError(e, xhat, M);
                // The range checks come before the count because a failed ASSERT leaves the test,
                // which keeps the index into hits within 0..M.
                ASSERT_GE(m, 0) << "M " << M << " xhat " << xhat << " e " << e;
                ASSERT_LE(m, M) << "M " << M << " xhat " << xhat << " e " << e;
                ++hits[m];
                ASSERT_EQ(UnmapError(m, xhat, M), e) << "M " << M << " xhat " << xhat;
            }
            for (int m = 0; m <= M; ++m) ASSERT_EQ(hits[m], 1) << "M " << M << " xhat " << xhat;
        }
    }
}

TEST(RemapBounded, WorkedExamples) {
    struct Case { int e, xhat, M, symbol; };
    // Prediction 250 has 5 levels above it, so errors up to size 5 interleave: 5 gives 9, -5 gives
    // 10. Past that only negative errors are left and the symbol is 5 + |e|: -6 gives 11, -100
    // gives 105.
    const Case cases[] = {
        {-100, 250, 255, 105}, {5, 250, 255, 9}, {-5, 250, 255, 10}, {-6, 250, 255, 11},
        {0, 250, 255, 0}, {1, 0, 255, 1}, {100, 0, 255, 100}, {-1, 255, 255, 1},
        {-255, 255, 255, 255}, {1, 127, 255, 1}, {-1, 127, 255, 2}, {128, 127, 255, 255},
        {-127, 127, 255, 254},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remap_bounded::remapError(c.e, c.xhat, c.M), c.symbol)
            << c.e << " " << c.xhat << " " << c.M;
    }
    // Symbol 105 lies above 10, the last interleaved one, so the size is 105 - 5 = 100 and the
    // sign is that of the side with room left.
    EXPECT_EQ(UnmapError(105, 250, 255), -100);
    EXPECT_EQ(UnmapError(9, 250, 255), 5);
    EXPECT_EQ(UnmapError(10, 250, 255), -5);
}

TEST(RemapBounded, MidPredictionOfEvenRangeOnlyInterleaves) {
    // xhat = M / 2: theta = xhat and every error fits the interleaved part.
    const int M = 510, xhat = 255;
    for (int e = -xhat; e <= M - xhat; ++e) {
        const int m = remap_bounded::remapError(e, xhat, M);
        EXPECT_EQ(m, e > 0 ? 2 * e - 1 : -2 * e);
    }
}

TEST(RemapUnbounded, ContinuesPastTheInterleavedErrors) {
    struct Case { int e, xhat, symbol; };
    const Case cases[] = {
        {10, 3, 13}, {0, 3, 0}, {3, 3, 5}, {-3, 3, 6}, {4, 3, 7}, {0, 0, 0}, {1, 0, 1}, {7, 0, 7},
        {-4, 3, 13},  // true value -1: cannot occur, collides by design
    };
    for (const Case& c : cases) EXPECT_EQ(remap_unbounded::remapError(c.e, c.xhat), c.symbol);

    // For non-negative true values the symbols are distinct and leave no gap.
    for (int xhat = 0; xhat <= 300; ++xhat) {
        // The largest error, xhat + 500, maps to xhat + e = 2 * xhat + 500. For xhat 3 the 507
        // errors -3..503 fill the symbols 0..506.
        const int top = 2 * xhat + 500;
        std::vector<int> hits(top + 1, 0);
        for (int e = -xhat; e <= xhat + 500; ++e) {
            const int m = remap_unbounded::remapError(e, xhat);
            ASSERT_GE(m, 0);
            ASSERT_LE(m, top);
            ++hits[m];
            ASSERT_EQ(remap_unbounded::unmapError(m, xhat), e) << "xhat " << xhat << " m " << m;
        }
        for (int m = 0; m <= top; ++m) ASSERT_EQ(hits[m], 1) << "xhat " << xhat << " m " << m;
    }
}

TEST(RemapError, ExtremeArgumentsStayDefined) {
    // Only checks that no int overflow trips the sanitizer; the symbols wrap.
    const int args[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX};
    for (int a : args) {
        for (int b : args) {
            for (int c : args) {
                (void)remap_bounded::remapError(a, b, c);
                (void)UnmapError(a, b, c);
            }
            (void)remap_unbounded::remapError(a, b);
            (void)remap_unbounded::unmapError(a, b);
        }
    }
}

TEST(CalicGreyLevels, FoldAboutMidGrey) {
    struct Case { int v, s; };
    // Levels from 128 up become 2 * (v - 128) + 1 and those below become 2 * (127 - v), so 129
    // gives 3 and 126 gives 2.
    const Case cases[] = {{127, 0}, {128, 1}, {126, 2}, {129, 3}, {255, 255}, {0, 254}, {1, 252}};
    for (const Case& c : cases) {
        int value = c.v;
        redoCALICGreyLevels(&value, 1);
        EXPECT_EQ(value, c.s) << c.v;
        UndoCALICGreyLevels(&value, 1);
        EXPECT_EQ(value, c.v);
    }
}

TEST(PhaseGreyLevels, DarkToEvenBrightToOdd) {
    struct Case { int v, s; };
    // Levels up to 127 become 2 * v and brighter ones 2 * (255 - v) + 1, so both ends of the scale
    // get small symbols: 1 gives 2, 255 gives 1.
    const Case cases[] = {{0, 0}, {1, 2}, {127, 254}, {128, 255}, {129, 253}, {255, 1}};
    for (const Case& c : cases) {
        int value = c.v;
        PhaseGreyLevels(&value, 1);
        EXPECT_EQ(value, c.s) << c.v;
        RealGreyLevels(&value, 1);
        EXPECT_EQ(value, c.v);
    }
}

// Both folds are permutations of 0..255 and their inverses undo them over a
// whole array; the count bounds what is touched.
TEST(GreyLevelFolds, RoundTripEveryLevel) {
    struct Fold { void (*forward)(int*, long); void (*back)(int*, long); const char* name; };
    const Fold folds[] = {{redoCALICGreyLevels, UndoCALICGreyLevels, "CALIC"},
                          {PhaseGreyLevels, RealGreyLevels, "phase"}};
    for (const Fold& f : folds) {
        std::vector<int> levels(257);
        std::iota(levels.begin(), levels.end(), 0);
        levels[256] = -77;  // past the count: left alone
        f.forward(levels.data(), 256);
        // The guard element is left out; sorted output equal to 0..255 proves that no level is
        // lost or doubled.
        std::vector<int> sorted(levels.begin(), levels.end() - 1);
        std::sort(sorted.begin(), sorted.end());
        for (int v = 0; v < 256; ++v) ASSERT_EQ(sorted[v], v) << f.name;
        EXPECT_EQ(levels[256], -77);
        f.back(levels.data(), 256);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(levels[v], v) << f.name;
    }
    // A count of zero must return without touching the null pointer.
    redoCALICGreyLevels(nullptr, 0);
}

}  // namespace
