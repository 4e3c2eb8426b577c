#include "lib/predict/loco_gap.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using Nbr = std::array<int, kNeighbourhoodSize>;

// A neighbourhood from the seven cells GAP reads; the others hold a marker that
// would show up in the prediction if a predictor read it by mistake.
Nbr MakeNbr(int W, int WW, int N, int NW, int NE, int NN, int NNE) {
    Nbr n;
    n.fill(100000);
    n[0] = 1;
    n[kW] = W;
    n[kWW] = WW;
    n[kN] = N;
    n[kNW] = NW;
    n[kNE] = NE;
    n[kNN] = NN;
    n[kNNE] = NNE;
    return n;
}

TEST(PredictLoco, MedianEdgeDetectorCases) {
    struct Case { int W, N, NW, expected; };
    const Case cases[] = {
        {5, 9, 9, 5},   // NW >= max: min
        {5, 9, 5, 9},   // NW <= min: max
        {5, 9, 7, 7},   // in between: W + N - NW
        {9, 5, 12, 5},  {9, 5, 1, 9},  {9, 5, 6, 8},
        {7, 7, 7, 7},   {-3, 4, 0, 1},
        {INT_MAX, INT_MIN, 0, -1},
        {INT_MAX, INT_MIN, INT_MAX, INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(predict_LOCO(c.W, c.N, c.NW), c.expected) << c.W << " " << c.N << " " << c.NW;
    }
}

TEST(PredictGap, FlatNeighbourhoodGivesItsValue) {
    for (int v : {0, 1, 127, 255, 1000, -7}) {
        Nbr n;
        n.fill(v);
        n[0] = 1;
        EXPECT_EQ(predict_GAP(n.data()), v);
        EXPECT_EQ(predict_LOCO(v, v, v), v);
    }
}

// With W = WW = a and every other cell 0, dh = 0 and dv = |a|, so d = a and
// m = a / 2. With N = NE = NN = NNE = a and the rest 0, dh = a and dv = 0, so
// d = -a and m = 0.75 a. Each branch gives a different value.
TEST(PredictGap, ThresholdBranches) {
    struct Case { int d; int expected; const char* branch; };
    const Case cases[] = {
        {81, 81, "W"},
        {80, 60, "(W + m) / 2"},
        {33, 25, "(W + m) / 2"},   // 24.75
        {32, 20, "(3m + W) / 4"},
        {9, 6, "(3m + W) / 4"},    // 5.625
        {8, 4, "m"},
        {0, 0, "m"},
        {-8, 6, "m"},
        {-9, 7, "(3m + N) / 4"},   // 7.3125
        {-32, 26, "(3m + N) / 4"},
        {-33, 29, "(N + m) / 2"},  // 28.875
        {-80, 70, "(N + m) / 2"},
        {-81, 81, "N"},
    };
    for (const Case& c : cases) {
        const int a = c.d >= 0 ? c.d : -c.d;
        const Nbr n = c.d >= 0 ? MakeNbr(a, a, 0, 0, 0, 0, 0) : MakeNbr(0, 0, a, 0, a, a, a);
        const GapEstimate g = EstimateGAP(n.data());
        EXPECT_EQ(g.dv - g.dh, c.d);
        EXPECT_EQ(predict_GAP(n.data()), c.expected) << "d = " << c.d << ", branch " << c.branch;
    }
}

TEST(PredictGap, HalvesAndQuartersAreKeptAndRoundUpwards) {
    // d = 1, m = (W + N) / 2 exactly.
    EXPECT_EQ(predict_GAP(MakeNbr(1, 1, 2, 2, 2, 2, 2).data()), 2);     // 1.5
    EXPECT_EQ(predict_GAP(MakeNbr(-1, -1, -2, -2, -2, -2, -2).data()), -1);  // -1.5
    // m = 2 + (3 - 0) / 4 = 2.75 with d = 8.
    EXPECT_DOUBLE_EQ(EstimateGAP(MakeNbr(2, 0, 2, 0, 3, 2, 0).data()).value, 2.75);
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(-2.5), -2);
    EXPECT_EQ(RoundHalfUp(-2.51), -3);
}

TEST(PredictGap, ExtremeNeighbourhoodsStayDefined) {
    const Nbr n = MakeNbr(INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN);
    const GapEstimate g = EstimateGAP(n.data());
    EXPECT_GT(g.dh, 0);
    EXPECT_GT(g.dv, 0);
    // Saturates rather than converting an out-of-range double.
    EXPECT_EQ(RoundHalfUp(1e300), INT_MAX);
    EXPECT_EQ(RoundHalfUp(-1e300), INT_MIN);
    (void)predict_GAP(n.data());
}

}  // namespace
