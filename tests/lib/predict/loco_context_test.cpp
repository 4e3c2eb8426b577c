/*
 * Checks the gradient quantiser and the bias correction built on it. residual_LOCO turns three
 * pixel gradients into levels, folds mirrored triples onto one label with a sign, returns the
 * signed C of that record and then updates the record with the given error. The corrected form
 * first takes the returned correction off the error, while the uncorrected form uses the error as
 * it is. The caller's table holds all the history, so the tests on labels and update rules begin
 * each case with a fresh one.
 */
#include "lib/predict/loco_context.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Textbook form: the level counts how many of the boundaries 1, 3, 7, 21 the
// gradient's size reaches.
int PlainQuantiser(long d) {
    // Works in long so that negating INT_MIN does not overflow where long is wider than int.
    const long a = d < 0 ? -d : d;
    int level = 0;
    // A size of 7 reaches 1, 3 and 7 and so gets level 3; a size of 6 reaches only two boundaries.
    for (long bound : {1L, 3L, 7L, 21L}) level += a >= bound ? 1 : 0;
    return d < 0 ? -level : level;
}

TEST(ContextQuantiser, ThresholdsForBothSigns) {
    struct Case { int d, level; };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {20, 3}, {21, 4}, {1000, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(context_quantiser(c.d), c.level) << c.d;
        EXPECT_EQ(context_quantiser(-c.d), -c.level) << -c.d;
    }
    for (int d = -300; d <= 300; ++d) ASSERT_EQ(context_quantiser(d), PlainQuantiser(d)) << d;
    // The ends of the int range lie outside the sweep, and INT_MIN has no positive counterpart in
    // int, so a quantiser that simply negated its argument could go wrong there.
    for (int d : {INT_MIN, INT_MIN + 1, INT_MAX}) EXPECT_EQ(context_quantiser(d), PlainQuantiser(d));
}

std::vector<BiasCorrection> EmptyTable() {
    return std::vector<BiasCorrection>(kLocoContexts, BiasCorrection{0, 0, 0});
}

struct Pixels { int W, N, NW, NE; };  // gradients NE - N, N - NW, NW - W

// An error of +1 in a fresh table touches exactly the labelled record and
// leaves C there equal to the sign; the next call gives back sign * C = 1.
TEST(ResidualLoco, LabelAndSignFromTheGradients) {
    struct Case { Pixels p; int label; int sign; };
    // The labels follow 81 * q1 + 9 * q2 + q3 + 40 for the levels q1, q2, q3. A triple whose first
    // non-zero level is negative is negated and gets sign -1: -3, 3, 0 becomes 3, -3, 0, and 243 -
    // 27 + 40 = 256.
    const Case cases[] = {
        {{5, 5, 5, 5}, 40, 1},        // 0, 0, 0
        {{0, 6, 3, 9}, 222, 1},       // 2, 2, 2
        {{9, 3, 6, 0}, 222, -1},      // -2, -2, -2
        {{0, 10, 0, 0}, 256, -1},     // -3, 3, 0 -> 3, -3, 0
        {{0, 0, 0, 100}, 364, 1},     // 4, 0, 0
        {{100, 0, 0, 0}, 44, -1},     // 0, 0, -4 -> 0, 0, 4
        {{0, 0, 1, 1}, 113, 1},       // 1, -1, 1
        {{1, 0, 0, 1}, 120, 1},       // 1, 0, -1
        {{0, 0, 0, -4}, 202, -1},     // -2, 0, 0
        {{0, 2, 0, 2}, 49, 1},        // 0, 1, 0
        {{30, 0, 25, 0}, 78, -1},     // 0, -4, -2 -> 0, 4, 2
        {{INT_MIN, INT_MAX, INT_MIN, INT_MAX}, 76, 1},  // 0, 4, 0 without overflow
    };
    for (const Case& c : cases) {
        auto table = EmptyTable();
        const Pixels& p = c.p;
        // Returns 0 because the correction is read before the update, and C is still 0 in a fresh
        // table.
        EXPECT_EQ(loco_corrected::residual_LOCO(p.W, p.N, p.NW, p.NE, 1, table.data()), 0);
        for (int i = 0; i < kLocoContexts; ++i) {
            if (i == c.label) continue;
            ASSERT_EQ(table[i].N, 0) << "label " << c.label << " touched " << i;
        }
        EXPECT_EQ(table[c.label].N, 1) << c.label;
        // The error is multiplied by the sign before it is added to B. With sign -1, B becomes -1,
        // which is not above -N = -1, so C drops to -1 and adding N brings B back to 0.
        EXPECT_EQ(table[c.label].C, c.sign) << c.label;
        EXPECT_EQ(table[c.label].B, 0) << c.label;
        // C now equals the sign, and multiplying it by the sign once more gives 1 for mirrored and
        // plain triples alike.
        EXPECT_EQ(loco_corrected::residual_LOCO(p.W, p.N, p.NW, p.NE, 0, table.data()), 1) << c.label;
    }
}

TEST(ResidualLoco, BiasUpdateRules) {
    struct Case {
        const char* what;
        Pixels p;
        int label;
        bool uncorrected;
        // The fields are listed in the order C, B, N.
        BiasCorrection before;
        int error;
        int correction;
        BiasCorrection after;
    };
    const Pixels flat{5, 5, 5, 5};           // label 40, sign +1
    const Pixels mirrored{100, 0, 0, 0};     // label 44, sign -1
    // N grows by one and B takes the error, then B is brought back into -N + 1 .. 0 while C moves
    // by at most one. For "B still <= -N", -10 + 4 = -6 is still too low, so B is set to -3. For
    // "mirrored corrected" the correction is -3, so the error becomes 5 + 3 = 8 and enters as -8;
    // adding 4 gives -4, which again ends at -3.
    const Case cases[] = {
        {"fresh +1", flat, 40, false, {0, 0, 0}, 1, 0, {1, 0, 1}},
        {"fresh -1", flat, 40, false, {0, 0, 0}, -1, 0, {-1, 0, 1}},
        {"fresh 0", flat, 40, false, {0, 0, 0}, 0, 0, {0, 0, 1}},
        {"fresh -5 clamps B", flat, 40, false, {0, 0, 0}, -5, 0, {-1, 0, 1}},
        {"B still <= -N", flat, 40, false, {0, 0, 3}, -10, 0, {-1, -3, 4}},
        {"B still > 0", flat, 40, false, {0, 0, 3}, 10, 0, {1, 0, 4}},
        {"B in range", flat, 40, false, {0, -2, 3}, 1, 0, {0, -1, 4}},
        {"B = -N exactly", flat, 40, false, {0, -3, 3}, -1, 0, {-1, 0, 4}},
        {"corrected error", flat, 40, false, {2, 0, 3}, 5, 2, {3, -1, 4}},
        {"uncorrected error unchanged", flat, 40, true, {2, 0, 3}, 5, 2, {3, 0, 4}},
        {"mirrored corrected", mirrored, 44, false, {3, 0, 3}, 5, -3, {2, -3, 4}},
        {"mirrored uncorrected", mirrored, 44, true, {3, 0, 3}, 5, -3, {2, -1, 4}},
        {"C unbounded", flat, 40, true, {1000, 0, 99}, 500, 1000, {1001, 0, 100}},
    };
    for (const Case& c : cases) {
        auto table = EmptyTable();
        table[c.label] = c.before;
        const Pixels& p = c.p;
        const int correction = c.uncorrected
                                   ? loco_uncorrected::residual_LOCO(p.W, p.N, p.NW, p.NE, c.error, table.data())
                                   : loco_corrected::residual_LOCO(p.W, p.N, p.NW, p.NE, c.error, table.data());
        EXPECT_EQ(correction, c.correction) << c.what;
        EXPECT_EQ(table[c.label].C, c.after.C) << c.what;
        EXPECT_EQ(table[c.label].B, c.after.B) << c.what;
        EXPECT_EQ(table[c.label].N, c.after.N) << c.what;
    }
}

// A library routine never prints: neither form, in context 222 or elsewhere.
TEST(ResidualLoco, PrintsNothing) {
    auto table = EmptyTable();
    testing::internal::CaptureStdout();
    // The two errors push B out of its range in opposite directions, so both adjustments of C are
    // run while the output is captured.
    for (int error : {5, -5}) {
        loco_uncorrected::residual_LOCO(0, 6, 3, 9, error, table.data());
        loco_corrected::residual_LOCO(0, 6, 3, 9, error, table.data());
        // These gradients are the mirror image of the ones above and reach the same record, 222,
        // with sign -1.
        loco_uncorrected::residual_LOCO(9, 3, 6, 0, error, table.data());
    }
    // Flushes first so that text still waiting in the stdio buffer counts as printed.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
