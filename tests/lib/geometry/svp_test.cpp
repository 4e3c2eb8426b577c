/*
 * Tests SVP, which reduces a two-vector integer basis in place and leaves a shortest nonzero
 * lattice vector in the second slot when the basis is independent. Worked bases fix the exact
 * output, random ones are compared with an exhaustive search over small coefficients, and
 * dependent or very large bases cover the limits.
 */
#include "lib/geometry/svp.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lib/fatal.hpp"

namespace {

struct SvpCase {
    Vect first, second;
    Vect reducedFirst, reducedSecond;
};

TEST(SVP, WorkedBases) {
    // In the second case (7, 0) - 2 * (3, 1) = (1, -2), which is shorter than (3, 1) and so ends
    // up second. In the third, (7, 0) - 3 * (2, 1) = (1, -3), of squared length 10 against 5.
    const std::vector<SvpCase> cases{
        {{5, 0}, {2, 1}, {1, -2}, {2, 1}},
        {{7, 0}, {3, 1}, {3, 1}, {1, -2}},
        {{2, 1}, {7, 0}, {1, -3}, {2, 1}},  // the longer vector goes first
    };
    for (const SvpCase& c : cases) {
        Vect basis[2] = {c.first, c.second};
        SVP(basis);
        EXPECT_EQ(VectMatch(basis[0], c.reducedFirst), 1) << basis[0].x << "," << basis[0].y;
        EXPECT_EQ(VectMatch(basis[1], c.reducedSecond), 1) << basis[1].x << "," << basis[1].y;
    }
}

// Widening comes before the multiplication, since an int product of large components would
// overflow.
long Length2(Vect v) { return static_cast<long>(v.x) * v.x + static_cast<long>(v.y) * v.y; }
long Det(Vect u, Vect v) { return static_cast<long>(u.x) * v.y - static_cast<long>(u.y) * v.x; }

// Shortest nonzero a*u + b*v over a window of coefficients wide enough for
// these small bases.
long BruteShortest(Vect u, Vect v) {
    long best = LONG_MAX;
    for (long a = -60; a <= 60; ++a)
        for (long b = -60; b <= 60; ++b) {
            if (a == 0 && b == 0) continue;
            const long x = a * u.x + b * v.x, y = a * u.y + b * v.y;
            best = std::min(best, x * x + y * y);
        }
    return best;
}

TEST(SVP, RandomBasesReduceToAShortestVector) {
    // The fixed seed repeats the same bases on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> component(-40, 40);
    for (int trial = 0; trial < 300; ++trial) {
        const Vect u{component(rng), component(rng)}, v{component(rng), component(rng)};
        // Dependent vectors span no area and can combine to zero, which the brute-force search
        // would report as length 0.
        if (Det(u, v) == 0) continue;
        Vect basis[2] = {u, v};
        SVP(basis);
        SCOPED_TRACE(std::to_string(u.x) + "," + std::to_string(u.y) + " " + std::to_string(v.x) +
                     "," + std::to_string(v.y));
        // Swapping the vectors or subtracting a multiple of one from the other changes at most the
        // sign of the determinant, so an equal magnitude shows that the lattice was kept.
        EXPECT_EQ(std::labs(Det(basis[0], basis[1])), std::labs(Det(u, v)));
        EXPECT_EQ(Length2(basis[1]), BruteShortest(u, v));
        EXPECT_LE(Length2(basis[1]), Length2(basis[0]));
    }
}

// A dependent basis reduces to a zero second vector instead of dividing by it.
TEST(SVP, DependentBasisEndsWithZeroVector) {
    Vect dependent[2] = {{2, 0}, {1, 0}};
    SVP(dependent);
    EXPECT_EQ(VectMatch(dependent[0], Vect{1, 0}), 1);
    EXPECT_EQ(VectMatch(dependent[1], Vect{0, 0}), 1);
    Vect zero[2] = {{0, 0}, {0, 0}};
    SVP(zero);
    EXPECT_EQ(VectMatch(zero[1], Vect{0, 0}), 1);
    Vect oneZero[2] = {{0, 0}, {3, 4}};
    SVP(oneZero);
    EXPECT_EQ(VectMatch(oneZero[0], Vect{3, 4}), 1);
    EXPECT_EQ(VectMatch(oneZero[1], Vect{0, 0}), 1);
}

TEST(SVP, LargeComponentsStayExact) {
    const int big = 1 << 29;
    // The difference of the two vectors is (1, -1), of squared length 2, while the inputs have
    // squares near 2^58, far beyond int.
    Vect basis[2] = {{big, 0}, {big - 1, 1}};
    SVP(basis);
    EXPECT_EQ(Length2(basis[1]), 2);
    EXPECT_EQ(std::labs(Det(basis[0], basis[1])), static_cast<long>(big));
    Vect tooBig[2] = {{INT_MIN, 0}, {1, 1}};
    std::string message;
    try {
        SVP(tooBig);
    } catch (const FatalError& e) {
        message = e.what();
    }
    EXPECT_EQ(message,
              "ERROR: SVP needs basis components within -536870912 ... 536870912, not (-2147483648, 0).\n");
}

}  // namespace
