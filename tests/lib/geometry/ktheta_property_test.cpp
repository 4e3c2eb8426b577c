// Properties of the k-theta layouts over every prime N up to 31 and random
// images, checked against the finite Radon transform straight from its
// definition.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/kplane.hpp"
#include "lib/geometry/kth_transform.hpp"
#include "lib/geometry/ktheta.hpp"
#include "lib/geometry/pack_k_to_t.hpp"
#include "lib/geometry/proj_gauss.hpp"
#include "lib/geometry/proj_info.hpp"
#include "tests/support/support.hpp"

namespace {

// Includes 2, the one even prime, where the small sizes put the most strain on the index
// arithmetic.
const std::vector<int> kPrimes{2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};

// R_0(t) = sum over c of f(t, c); R_m(t) = sum over r of f(r, (t + m r) mod N).
std::vector<long> FiniteRadon(const std::vector<int>& f, int N) {
    // Row m starts at m * N. For N = 3, m = 2, t = 1 the sum takes columns 1, (1 + 2) % 3 = 0 and
    // (1 + 4) % 3 = 2 of rows 0, 1, 2. For m = N the term m * r vanishes modulo N, which leaves
    // the column sums.
    std::vector<long> R((N + 1L) * N, 0);
    for (long t = 0; t < N; ++t)
        for (long c = 0; c < N; ++c) R[t] += f[t * N + c];
    for (long m = 1; m <= N; ++m)
        for (long t = 0; t < N; ++t)
            for (long r = 0; r < N; ++r) R[m * N + t] += f[r * N + (t + m * r) % N];
    return R;
}

// The Mojette projection of one direction from the bin numbering, pixel by pixel.
std::vector<long> Projection(const std::vector<int>& f, const ProjVector& d, int N) {
    // Needs d.n to match the direction and N, because Kcalc's result is used as an index
    // unchecked. The sums are kept in long so that they can serve as the reference where int sums
    // wrap.
    std::vector<long> bins(d.n, 0);
    for (long p = 0; p < static_cast<long>(N) * N; ++p) bins[Kcalc(p, d, N)] += f[p];
    return bins;
}

// Chooses between the two set builders; either way the set has N + 1 directions.
std::vector<ProjVector> BuildSet(int N, bool exhaustive) {
    std::vector<ProjVector> set(N + 1);
    if (exhaustive)
        ProjInfo(set.data(), N);
    else
        ProjGauss(set.data(), N);
    return set;
}

class PrimeSizes : public testing::TestWithParam<int> {
protected:
    // Must stay ahead of image, whose initialiser uses N: members are initialised in the order
    // they are declared.
    int N = GetParam();
    // The seed depends on N, so each size gets its own noise, the same on each run.
    std::vector<int> image = testing_support::NoiseImage(N, N, 1000u + N);
};

TEST_P(PrimeSizes, PackOfKthTransformIsTheFiniteRadonTransform) {
    const std::vector<long> radon = FiniteRadon(image, N);
    for (bool exhaustive : {false, true}) {
        if (exhaustive && N < 2) continue;
        SCOPED_TRACE(exhaustive ? "ProjInfo" : "ProjGauss");
        // Built anew for each round, as KthTransform sorts it in place.
        std::vector<ProjVector> set = BuildSet(N, exhaustive);
        const long nm = nMax(set.data(), N);
        // The same array holds first the N + 1 rows of nm bins and then the packed N + 1 rows of
        // N, so it is sized for the larger. The L makes both arguments long, as std::max wants one
        // type.
        std::vector<int> array(std::max((N + 1) * nm, (N + 1L) * N), -1);
        KthTransform(array.data(), image.data(), set.data(), N);
        for (int i = 1; i <= N; ++i) EXPECT_LE(set[i - 1].theta, set[i].theta);
        for (int i = 0; i <= N; ++i) {
            // The set is read after the transform, so set[i] is the direction that belongs to row
            // i in angle order.
            const std::vector<long> bins = Projection(image, set[i], N);
            for (long k = 0; k < nm; ++k)
                ASSERT_EQ(array[i * nm + k], k < set[i].n ? bins[k] : 0) << "row " << i << " bin " << k;
        }
        // The rows are still in angle order here, and the sorted set carries each one's m. The
        // result must equal the transform taken directly from the image, whichever builder chose
        // the directions.
        PackKtoT(array.data(), set.data(), N);
        EXPECT_EQ(std::vector<long>(array.begin(), array.begin() + (N + 1L) * N), radon);
    }
}

// Float and double images of whole numbers sum exactly in either precision.
TEST_P(PrimeSizes, RealFormsMatchTheIntegerForm) {
    std::vector<ProjVector> set = BuildSet(N, false);
    const long nm = nMax(set.data(), N);
    const long size = std::max((N + 1) * nm, (N + 1L) * N);
    std::vector<int> ints(size);
    std::vector<float> floats(size);
    std::vector<double> doubles(size);
    const std::vector<float> imageF(image.begin(), image.end());
    const std::vector<double> imageD(image.begin(), image.end());
    // This first call sorts the set; the other two receive it sorted, so the rows of all three
    // arrays stand for the same directions and can be compared element by element.
    KthTransform(ints.data(), image.data(), set.data(), N);
    KthTransformFloat(floats.data(), imageF.data(), set.data(), N);
    KthTransformDouble(doubles.data(), imageD.data(), set.data(), N);
    for (long k = 0; k < (N + 1) * nm; ++k) {
        ASSERT_EQ(floats[k], static_cast<float>(ints[k]));
        ASSERT_EQ(doubles[k], static_cast<double>(ints[k]));
    }
    PackKtoT(ints.data(), set.data(), N);
    PackKtoTFloat(floats.data(), set.data(), N);
    PackKtoTDouble(doubles.data(), set.data(), N);
    for (long k = 0; k < (N + 1L) * N; ++k) {
        ASSERT_EQ(floats[k], static_cast<float>(ints[k]));
        ASSERT_EQ(doubles[k], static_cast<double>(ints[k]));
    }
}

TEST_P(PrimeSizes, KthetaRowsAreTheProjectionsInSetOrder) {
    std::vector<ProjVector> set = BuildSet(N, false);
    const long cube = static_cast<long>(N) * N * (N + 1);
    std::vector<int> array(cube, -1);
    const int nm = KTheta(set.data(), array.data(), image.data(), N);
    EXPECT_EQ(nm, nMax(set.data(), N));
    const std::vector<long> radon = FiniteRadon(image, N);
    // Row 0 is checked against the Radon row and not against Projection, since KTheta lists it
    // from the top image row down while the bin numbering runs the other way.
    for (long t = 0; t < N; ++t) EXPECT_EQ(array[t], radon[t]);
    for (int i = 1; i <= N; ++i) {
        EXPECT_EQ(set[i].m, i);
        const std::vector<long> bins = Projection(image, set[i], N);
        // Only the direction's own bins are compared; the row goes on to nm.
        for (long k = 0; k < set[i].n; ++k) ASSERT_EQ(array[i * nm + k], bins[k]);
    }
}

TEST_P(PrimeSizes, KformPlanesReindexTheBinsAndInvertExactly) {
    const std::vector<ProjVector> set = BuildSet(N, false);
    // A cell is addressed as p * plane + i * size + t, with plane number p, direction i and
    // translate t. Taking size as long keeps these products out of int.
    const long size = N, plane = (size + 1) * size, cube = size * plane;
    // KInfo leaves cells without a pixel alone, so the -1 put here marks them in the loop below.
    std::vector<int> planes(cube, -1), index(cube, -1);
    const int K = Kform(set.data(), planes.data(), image.data(), N);
    EXPECT_EQ(KInfo(set.data(), index.data(), N), K);
    EXPECT_GE(K, 1);
    // Summed over planes, row i is the finite-Radon row of slope m_i.
    const std::vector<long> radon = FiniteRadon(image, N);
    for (long i = 0; i <= size; ++i)
        for (long t = 0; t < size; ++t) {
            long sum = 0;
            // K is the highest plane in use, so it is included in the sum.
            for (long p = 0; p <= K; ++p) sum += planes[p * plane + i * size + t];
            ASSERT_EQ(sum, radon[set[i].m * size + t]) << "row " << i << " translate " << t;
        }
    // Every bin that some pixel reaches lies in exactly one cell, and that
    // cell holds the bin. (Bins near the ends of steep directions stay empty.)
    for (long i = 1; i <= size; ++i) {
        const std::vector<long> bins = Projection(image, set[i], N);
        // reached holds 0 or 1 and seen counts cells. Their equality at the end therefore shows
        // both that no reached bin is missing and that none is listed twice.
        std::vector<int> reached(set[i].n, 0), seen(set[i].n, 0);
        for (long p = 0; p < size * size; ++p) reached[Kcalc(p, set[i], N)] = 1;
        for (long p = 0; p < size; ++p)
            for (long t = 0; t < size; ++t) {
                const int k = index[p * plane + i * size + t];
                if (k < 0) continue;
                // The plane is the bin number divided by N: for N = 3, bins 0 to 2 lie in plane 0
                // and bins 3 and 4 in plane 1.
                ASSERT_EQ(k / size, p);
                ++seen[k];
                ASSERT_EQ(planes[p * plane + i * size + t], bins[k]);
            }
        EXPECT_EQ(seen, reached) << "row " << i;
    }
    // Any K from the highest used plane to N - 1 must rebuild the image, as further planes add
    // nothing.
    for (int k = K; k < N; ++k) {
        std::vector<int> rebuilt(size * size, -1);
        Kconstruct(set.data(), planes.data(), rebuilt.data(), N, k);
        ASSERT_EQ(rebuilt, image) << "K = " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Primes, PrimeSizes, testing::ValuesIn(kPrimes),
                         [](const testing::TestParamInfo<int>& p) { return "N" + std::to_string(p.param); });

TEST(Kform, SevenUsesThreePlanes) {
    const std::vector<ProjVector> set = BuildSet(7, false);
    // The largest count is 19 = 3 * 6 + 1, so bins run to 18 and 18 / 7 = 2 is the highest plane,
    // the third counting from 0.
    EXPECT_EQ(nMax(set.data(), 7), 19);
    std::vector<int> planes(7 * 7 * 8);
    const std::vector<int> image = testing_support::SmoothImage(7, 7);
    EXPECT_EQ(Kform(set.data(), planes.data(), image.data(), 7), 2);
}

// Signed pixel values, including extremes whose sums leave the int range, do
// not disturb the layout: the integer bins wrap like 32-bit sums.
TEST(KthTransform, ExtremeValuesWrapLikeIntegerSums) {
    const int N = 5;
    std::vector<ProjVector> set = BuildSet(N, false);
    std::vector<int> image(N * N);
    std::mt19937 rng(3);
    // Each 32-bit draw is taken as a signed int, so about half the pixels are negative and sums of
    // a few can pass either end of the range.
    for (int& v : image) v = static_cast<int>(rng());
    const long nm = nMax(set.data(), N);
    std::vector<int> array((N + 1) * nm);
    KthTransform(array.data(), image.data(), set.data(), N);
    for (int i = 0; i <= N; ++i) {
        const std::vector<long> bins = Projection(image, set[i], N);
        // The reference is the wide sum cut to its low 32 bits. Two pixels of 2000000000, for
        // instance, add up to 4000000000, which becomes 4000000000 - 4294967296 = -294967296.
        for (long k = 0; k < set[i].n; ++k)
            EXPECT_EQ(array[i * nm + k], static_cast<int>(static_cast<unsigned>(bins[k])));
    }
}

}  // namespace
