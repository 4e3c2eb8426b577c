/*
 * Exercises the three builders of direction sets, ProjGauss, ProjInfo and ProjGauss_Hex, which
 * fill a caller's array of N + 1 records, one for each m from 0 to N. Small sizes are compared
 * with hand-worked tables, and sizes 2 to 40 with a brute-force lattice search that shares no code
 * with the builders. The builders may choose different vectors where two are equally short, so the
 * tables pin those choices, while the sweep compares lengths and lattice membership instead of
 * coordinates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/proj_gauss.hpp"
#include "lib/geometry/proj_info.hpp"
#include "lib/geometry/proj_vector.hpp"
#include "tests/support/support.hpp"

namespace {

using testing_support::FatalMessage;

struct Expected {
    int m, x, y;
    float d, theta;
    int n;
};

// The fatal size check returns from this helper before the loop can index past the end of
// expected. It does not stop the calling test, whose later checks still run.
void ExpectRecords(const std::vector<ProjVector>& set, const std::vector<Expected>& expected) {
    ASSERT_EQ(set.size(), expected.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
        SCOPED_TRACE("position " + std::to_string(i));
        EXPECT_EQ(set[i].m, expected[i].m);
        EXPECT_EQ(set[i].x, expected[i].x);
        EXPECT_EQ(set[i].y, expected[i].y);
        EXPECT_NEAR(set[i].d, expected[i].d, 1e-6);
        // Above 128 degrees neighbouring floats are about 1.5e-5 apart, so there the tolerance
        // accepts just the nearest float; at 63 degrees it leaves room for two steps.
        EXPECT_NEAR(set[i].theta, expected[i].theta, 1e-5);
        EXPECT_EQ(set[i].n, expected[i].n);
    }
}

// Each x equals m * y modulo 5: for m = 3, 3 * 2 = 6 leaves 1, giving (1, 2). The last column is
// (|x| + |y|) * (N - 1) + 1, so (2, 1) gives 3 * 4 + 1 = 13.
const std::vector<Expected> kGauss5{{0, 1, 0, 1.0f, 0.0f, 5},           {1, 1, 1, 1.414214f, 45.0f, 9},
                                    {2, 2, 1, 2.236068f, 26.565052f, 13}, {3, 1, 2, 2.236068f, 63.434948f, 13},
                                    {4, -1, 1, 1.414214f, 135.0f, 9},     {5, 0, 1, 1.0f, 90.0f, 5}};

TEST(ProjGauss, FiveGivesTheWorkedSet) {
    std::vector<ProjVector> set(6);
    const double largest = ProjGauss(set.data(), 5);
    ExpectRecords(set, kGauss5);
    // Exact equality holds because the expected root is taken in single precision and then
    // widened; a root computed in double would differ in the low digits.
    EXPECT_EQ(largest, static_cast<double>(std::sqrt(5.0f)));
    // Exact angles where the vector lies on a diagonal or an axis.
    EXPECT_EQ(set[1].theta, 45.0f);
    EXPECT_EQ(set[4].theta, 135.0f);
    EXPECT_EQ(set[5].theta, 90.0f);
}

TEST(ProjGauss, SevenTurnsReducedVectorsUpward) {
    std::vector<ProjVector> set(8);
    ProjGauss(set.data(), 7);
    // (1, -2) and (-1, 2) are equally short and both on the lattice for m = 3. The sign with
    // positive y is the one stored, which keeps theta between 0 and 180 degrees.
    EXPECT_EQ(set[3].x, -1);
    EXPECT_EQ(set[3].y, 2);
    EXPECT_NEAR(set[3].theta, 116.565048f, 1e-5);
    EXPECT_EQ(set[5].x, -2);
    EXPECT_EQ(set[5].y, 1);
}

TEST(ProjGauss, SizeOneHasNoReducedDirections) {
    std::vector<ProjVector> set(2);
    // No m lies strictly between 0 and 1, so the result stays 0 even though both records hold unit
    // vectors: positions 0 and N do not count towards the returned maximum.
    EXPECT_EQ(ProjGauss(set.data(), 1), 0.0);
    EXPECT_EQ(set[0].x, 1);
    EXPECT_EQ(set[1].y, 1);
    EXPECT_EQ(set[1].n, 1);
}

// The exhaustive search keeps the first of two equally short vectors.
TEST(ProjInfo, FiveAgreesWithReductionExceptAtThree) {
    std::vector<ProjVector> set(6);
    const float largest = ProjInfo(set.data(), 5);
    std::vector<Expected> expected = kGauss5;
    // (1, 2) and (-2, 1) both have squared length 5 and satisfy x = 3 * y modulo 5, so either is a
    // valid shortest vector.
    expected[3] = Expected{3, -2, 1, 2.236068f, 153.434952f, 13};
    ExpectRecords(set, expected);
    EXPECT_EQ(largest, std::sqrt(5.0f));
}

TEST(ProjInfo, TwoKeepsTheNegativeDiagonal) {
    std::vector<ProjVector> info(3), gauss(3);
    ProjInfo(info.data(), 2);
    ProjGauss(gauss.data(), 2);
    EXPECT_EQ(info[1].x, -1);
    EXPECT_EQ(info[1].y, 1);
    EXPECT_EQ(gauss[1].x, 1);
    EXPECT_EQ(gauss[1].y, 1);
}

TEST(ProjInfo, RefusesSizesWithoutCandidates) {
    std::vector<ProjVector> set(2);
    EXPECT_EQ(FatalMessage([&] { ProjInfo(set.data(), 1); }),
              "ERROR: ProjInfo needs an image size N from 2 to 46340, not 1.\n");
    EXPECT_EQ(FatalMessage([&] { ProjGauss(set.data(), 0); }),
              "ERROR: ProjGauss needs an image size N from 1 to 46340, not 0.\n");
    // The array holds two records, so this call is harmless just because the size is refused
    // before anything is written.
    EXPECT_EQ(FatalMessage([&] { ProjGauss_Hex(set.data(), INT_MAX); }),
              "ERROR: ProjGauss_Hex needs an image size N from 1 to 46340, not 2147483647.\n");
}

// Squared length of the shortest nonzero lattice vector with x = m*y mod N,
// by brute force; `hex` selects the form x^2 + xy + y^2.
long ShortestLength2(int N, int m, bool hex) {
    long best = LONG_MAX;
    // Leaving out y = 0 loses nothing for 0 < m < N: its shortest vector (N, 0) is never shorter
    // than the best one with y = 1. Negative y repeats the same lengths with both signs flipped.
    for (long y = 1; y < N; ++y)
        for (long x = -N; x <= N; ++x)
            if (((x - m * y) % N + N) % N == 0) best = std::min(best, x * x + y * y + (hex ? x * y : 0));
    return best;
}

// Every direction lies on its lattice, points upward, is a shortest vector,
// and carries the bin count that the k-theta transforms rely on.
TEST(ProjSets, DirectionsAreShortestLatticeVectors) {
    for (int N = 2; N <= 40; ++N) {
        SCOPED_TRACE("N = " + std::to_string(N));
        std::vector<ProjVector> gauss(N + 1), info(N + 1), hex(N + 1);
        const double gaussLargest = ProjGauss(gauss.data(), N);
        const float infoLargest = ProjInfo(info.data(), N);
        ProjGauss_Hex(hex.data(), N);
        float largest = 0.0f;
        for (int m = 1; m < N; ++m) {
            for (const auto* set : {&gauss, &info, &hex}) {
                const ProjVector& r = (*set)[m];
                EXPECT_EQ(r.m, m);
                EXPECT_GT(r.y, 0);
                // C++ remainders take the sign of the dividend, so N is added before the second
                // remainder: -3 % 5 is -3, which becomes 2.
                EXPECT_EQ(((r.x - static_cast<long>(m) * r.y) % N + N) % N, 0);
            }
            const long square = ShortestLength2(N, m, false);
            EXPECT_EQ(gauss[m].x * gauss[m].x + gauss[m].y * gauss[m].y, square);
            EXPECT_EQ(info[m].x * info[m].x + info[m].y * info[m].y, square);
            // y needs no absolute value because it was checked to be positive above. For N = 7 and
            // (-1, 2) the count is 3 * 6 + 1 = 19.
            EXPECT_EQ(gauss[m].n, (std::abs(gauss[m].x) + gauss[m].y) * (N - 1) + 1);
            EXPECT_EQ(info[m].n, (std::abs(info[m].x) + info[m].y) * (N - 1) + 1);
            const ProjVector& h = hex[m];
            EXPECT_EQ(h.x * h.x + h.y * h.y + h.x * h.y, ShortestLength2(N, m, true));
            largest = std::max(largest, gauss[m].d);
        }
        EXPECT_EQ(gaussLargest, static_cast<double>(largest));
        EXPECT_GE(infoLargest, largest);  // position N, (0, 1), has d = 1
        EXPECT_EQ(info[N].x, 0);
        EXPECT_EQ(info[N].y, 1);
        EXPECT_EQ(info[N].n, N);
    }
}

TEST(ProjGauss_Hex, FiveGivesTheWorkedRecords) {
    std::vector<ProjVector> set(6);
    ProjGauss_Hex(set.data(), 5);
    EXPECT_EQ(set[0].theta, 0.0f);
    EXPECT_EQ(set[0].n, 5);
    EXPECT_EQ(set[1].x, 1);
    EXPECT_EQ(set[1].y, 1);
    EXPECT_NEAR(set[1].d, 1.732051f, 1e-6);
    EXPECT_NEAR(set[1].theta, 30.0f, 1e-5);
    // The square-grid count would be 2 * 4 + 1 = 9 for (1, 1); the hexagonal set has its own
    // count.
    EXPECT_EQ(set[1].n, 11);
    // 2x + y = 0: the plane vector is vertical.
    EXPECT_EQ(set[2].x, -1);
    EXPECT_EQ(set[2].y, 2);
    EXPECT_EQ(set[2].theta, 90.0f);
    EXPECT_EQ(set[2].n, 10);
    EXPECT_EQ(set[5].m, 5);
    EXPECT_EQ(set[5].x, 0);
    EXPECT_EQ(set[5].y, 1);
    EXPECT_NEAR(set[5].theta, 60.0f, 1e-5);
    EXPECT_EQ(set[5].n, 7);
}

}  // namespace
