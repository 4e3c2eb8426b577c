/*
 * Checks the integer vector helpers and the qsort-style comparators for ProjVector and Vect. The
 * arithmetic tests separate results kept in 32 bits, which wrap, from those formed in floating
 * point, which do not. The comparator tests check signs, ties and NaN, on which the sorting of
 * record sets depends.
 */
#include "lib/geometry/vect.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "lib/geometry/comparators.hpp"
#include "lib/geometry/proj_vector.hpp"

namespace {

TEST(Vect, ArithmeticOnComponents) {
    const Vect u = VectAssign(3, -2), v = VectAssign(-5, 7);
    EXPECT_EQ(u.x, 3);
    EXPECT_EQ(u.y, -2);
    EXPECT_EQ(VectMatch(u, VectAssign(3, -2)), 1);
    // This line and the next each change the sign of one component, so a match that looked at just
    // one of them would be caught.
    EXPECT_EQ(VectMatch(u, VectAssign(3, 2)), 0);
    EXPECT_EQ(VectMatch(u, VectAssign(-3, -2)), 0);
    EXPECT_EQ(VectMatch(VectAdd(u, v), VectAssign(-2, 5)), 1);
    EXPECT_EQ(VectMatch(VectSub(u, v), VectAssign(8, -9)), 1);
    EXPECT_EQ(VectMatch(VectMult(u, -4), VectAssign(-12, 8)), 1);
    EXPECT_EQ(DotProd(u, v), -15 - 14);
    EXPECT_EQ(DotProdF(u, v), -29.0f);
    EXPECT_EQ(DotProdD(u, v), -29.0);
}

// e1 and e2 at 60 degrees: e1.e2 = 1/2, so (1, 1) has squared length 3.
TEST(Vect, HexagonalInnerProduct) {
    EXPECT_EQ(DotProd_Hex(VectAssign(1, 0), VectAssign(0, 1)), 0.5);
    EXPECT_EQ(DotProd_Hex(VectAssign(1, 1), VectAssign(1, 1)), 3.0);
    EXPECT_EQ(DotProd_Hex(VectAssign(1, -1), VectAssign(1, -1)), 1.0);
    // The form is x1*x2 + y1*y2 + (x1*y2 + x2*y1) / 2, here 5 + 0 + 5 / 2.
    EXPECT_EQ(DotProd_Hex(VectAssign(5, 0), VectAssign(1, 1)), 7.5);
}

// 32-bit results wrap instead of overflowing; float and double sums do not.
TEST(Vect, IntegerResultsWrapAsTwosComplement) {
    // 65536 squared is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(DotProd(VectAssign(65536, 0), VectAssign(65536, 0)), 0);
    EXPECT_EQ(VectAdd(VectAssign(INT_MAX, 0), VectAssign(1, 0)).x, INT_MIN);
    EXPECT_EQ(DotProdD(VectAssign(65536, 0), VectAssign(65536, 0)), 4294967296.0);
    // The square is 2^62, a power of two and therefore exact in double.
    EXPECT_EQ(DotProd_Hex(VectAssign(INT_MIN, 0), VectAssign(INT_MIN, 0)), 4611686018427387904.0);
}

TEST(Comparators, ProjVectorKeysAscending) {
    const ProjVector a{1, -3, 2, 3.5f, 120.0f, 9};
    const ProjVector b{2, 2, 1, 2.0f, 30.0f, 13};
    struct Case {
        int (*compare)(const void*, const void*);
        int expected;  // Compare(a, b)
    };
    // Signs follow from the fields of a and b: x gives -3 < 2, so -1, while xy compares |-6| with
    // 2, so 1.
    const std::vector<Case> cases{{Comparem, -1}, {Comparex, -1},    {Comparey, 1},
                                  {Comparexy, 1}, {Compared, 1},     {Comparetheta, 1},
                                  {Comparen, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.compare(&a, &b), c.expected);
        // A sort needs swapped arguments to flip the sign and an element to equal itself;
        // otherwise its result is undefined.
        EXPECT_EQ(c.compare(&b, &a), -c.expected);
        EXPECT_EQ(c.compare(&a, &a), 0);
    }
}

// |x*y| of large components is exact: 65536 * 65536 would wrap to 0 in 32 bits.
TEST(Comparators, XYKeyIsTheAbsoluteProduct) {
    const ProjVector negative{0, -4, 1, 0, 0, 0}, positive{0, 3, 1, 0, 0, 0};
    // With signed products -4 would sort before 3; by magnitude 4 comes after it.
    EXPECT_EQ(Comparexy(&negative, &positive), 1);
    const ProjVector big{0, 65536, 65536, 0, 0, 0}, one{0, 1, 1, 0, 0, 0};
    EXPECT_EQ(Comparexy(&big, &one), 1);
}

TEST(Comparators, NotANumberComparesEqual) {
    const ProjVector nan{0, 0, 0, std::nanf(""), std::nanf(""), 0};
    const ProjVector one{0, 0, 0, 1.0f, 1.0f, 0};
    // Both NaN < 1 and NaN > 1 are false, so a comparator built on those two tests falls through
    // to 0.
    EXPECT_EQ(Compared(&nan, &one), 0);
    EXPECT_EQ(Compared(&one, &nan), 0);
    EXPECT_EQ(Comparetheta(&nan, &one), 0);
}

// The Vect keys are compared in single precision, where 2^24 + 1 becomes 2^24.
TEST(Comparators, VectKeysInSinglePrecision) {
    const Vect a{16777217, 3}, b{16777216, 2};
    EXPECT_EQ(CompareVectX(&a, &b), 0);
    EXPECT_EQ(CompareVectY(&a, &b), 1);
    const Vect shortVect{1, -2}, longVect{0, 3};
    EXPECT_EQ(CompareVectL(&shortVect, &longVect), -1);
    EXPECT_EQ(CompareVectL(&longVect, &shortVect), 1);
    const Vect sameLength{-2, 1};
    // (1, -2) and (-2, 1) both have squared length 5, so different vectors may tie.
    EXPECT_EQ(CompareVectL(&shortVect, &sameLength), 0);
}

}  // namespace
