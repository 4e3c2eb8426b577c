// The worked example: N = 3, image rows (1 2 3), (4 5 6), (7 8 10), with the
// set from ProjGauss: (1, 0), (1, 1), (-1, 1), (0, 1), bin counts 3, 5, 5, 3.
#include <gtest/gtest.h>

#include <vector>

#include "lib/geometry/kcalc.hpp"
#include "lib/geometry/kplane.hpp"
#include "lib/geometry/kth_transform.hpp"
#include "lib/geometry/ktheta.hpp"
#include "lib/geometry/pack_k_to_t.hpp"
#include "lib/geometry/proj_gauss.hpp"

namespace {

constexpr int kN = 3;
// Pixel p lies at row p / 3, column p % 3. The last value is 10, not 9, so opposite sums differ
// and a mirrored projection cannot pass unseen.
const std::vector<int> kImage{1, 2, 3, 4, 5, 6, 7, 8, 10};

// Each test takes a fresh set, because KthTransform reorders the one it is given.
std::vector<ProjVector> Set3() {
    std::vector<ProjVector> set(kN + 1);
    ProjGauss(set.data(), kN);
    return set;
}

// The m values in their present order, which show how a routine has rearranged a set.
std::vector<int> Ms(const std::vector<ProjVector>& set) {
    std::vector<int> ms;
    for (const ProjVector& r : set) ms.push_back(r.m);
    return ms;
}

// `rows` rows of `width` values from the start of `array`, each at `stride`.
std::vector<std::vector<int>> Rows(const std::vector<int>& array, int rows, int width, long stride,
                                   long start = 0) {
    // Row i begins at start + i * stride. With start 12 and stride 3, row 1 covers elements 12 + 3
    // = 15 to 17, which is how the tests reach the second k-plane.
    std::vector<std::vector<int>> out;
    for (int i = 0; i < rows; ++i)
        out.emplace_back(array.begin() + start + i * stride, array.begin() + start + i * stride + width);
    return out;
}

using Table = std::vector<std::vector<int>>;

TEST(KthetaExample, SetAndBinNumbering) {
    const std::vector<ProjVector> set = Set3();
    EXPECT_EQ(nMax(set.data(), kN), 5);
    // Pixel (r, c) = (0, 0): bin x(N - 1) = 2 along (1, 1), n - 1 = 4 along (-1, 1).
    EXPECT_EQ(Kcalc(0, set[1], kN), 2);
    // Along (-1, 1) bins fall as row and column grow: pixel (0, 0) is bin 4 and pixel 8, at (2,
    // 2), is bin 0.
    EXPECT_EQ(Kcalc(0, set[2], kN), 4);
    EXPECT_EQ(Kcalc(8, set[2], kN), 0);
    // Along (1, 0) rows are numbered from the bottom, so the last row is bin 0; along (0, 1) the
    // bin is simply the column.
    EXPECT_EQ(Kcalc(8, set[0], kN), 0);
    EXPECT_EQ(Kcalc(2, set[3], kN), 2);
    // With negative counts throughout the result is 0, not -4, so the maximum starts from 0 and
    // not from the first direction.
    const std::vector<ProjVector> none(kN + 1, ProjVector{0, 0, 0, 0, 0, -4});
    EXPECT_EQ(nMax(none.data(), kN), 0);
}

TEST(KthetaExample, KthTransformSortsByAngle) {
    std::vector<ProjVector> set = Set3();
    // There are N + 1 = 4 rows, each as wide as the largest bin count, 5. The fill of -1 proves
    // that the zeros after short rows are written by the transform.
    std::vector<int> kt(4 * 5, -1);
    KthTransform(kt.data(), kImage.data(), set.data(), kN);
    // The angles are 0, 45, 135 and 90 degrees in set order, so sorting swaps the last two. Array
    // rows and set stay in step.
    EXPECT_EQ(Ms(set), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(Rows(kt, 4, 5, 5),
              (Table{{25, 15, 6, 0, 0}, {7, 12, 16, 8, 3}, {12, 15, 19, 0, 0}, {10, 14, 15, 6, 1}}));
}

TEST(KthetaExample, FloatAndDoubleFormsAgree) {
    std::vector<ProjVector> set = Set3();
    std::vector<float> imageF(kImage.begin(), kImage.end());
    std::vector<double> imageD(kImage.begin(), kImage.end());
    std::vector<float> ktF(20, -1.0f);
    std::vector<double> ktD(20, -1.0);
    KthTransformFloat(ktF.data(), imageF.data(), set.data(), kN);
    KthTransformDouble(ktD.data(), imageD.data(), set.data(), kN);
    const std::vector<double> expected{25, 15, 6, 0, 0, 7, 12, 16, 8, 3, 12, 15, 19, 0, 0, 10, 14, 15, 6, 1};
    EXPECT_EQ(std::vector<double>(ktF.begin(), ktF.end()), expected);
    EXPECT_EQ(ktD, expected);
    // Packing works in place and needs the set as KthTransform left it, since that tells which
    // direction each row belongs to.
    PackKtoTFloat(ktF.data(), set.data(), kN);
    PackKtoTDouble(ktD.data(), set.data(), kN);
    const std::vector<double> radon{6, 15, 25, 16, 15, 15, 15, 16, 15, 12, 15, 19};
    EXPECT_EQ(std::vector<double>(ktF.begin(), ktF.begin() + 12), radon);
    EXPECT_EQ(std::vector<double>(ktD.begin(), ktD.begin() + 12), radon);
}

TEST(KthetaExample, PackKtoTGivesFiniteRadonRowsByM) {
    std::vector<ProjVector> set = Set3();
    std::vector<int> kt(20);
    KthTransform(kt.data(), kImage.data(), set.data(), kN);
    // Bins that differ by N fall on one translate. For (1, 1) the bins 7, 12, 16, 8, 3 become 16,
    // then 7 + 8 = 15, then 12 + 3 = 15. Rows also return from angle order to the order of m.
    PackKtoT(kt.data(), set.data(), kN);
    EXPECT_EQ(Rows(kt, 4, 3, 3), (Table{{6, 15, 25}, {16, 15, 15}, {15, 16, 15}, {12, 15, 19}}));
    // The rest of the caller's array is left alone.
    EXPECT_EQ(std::vector<int>(kt.begin() + 12, kt.end()), (std::vector<int>{19, 0, 0, 10, 14, 15, 6, 1}));
}

TEST(KthetaExample, KThetaKeepsTheSetOrder) {
    std::vector<ProjVector> set = Set3();
    // KTheta is given N * N * (N + 1) = 36 elements although its rows fill just 4 * 5 = 20. The
    // tail must come back as zeros, so the whole block is cleared.
    std::vector<int> array(kN * kN * (kN + 1), -1);
    EXPECT_EQ(KTheta(set.data(), array.data(), kImage.data(), kN), 5);
    EXPECT_EQ(Ms(set), (std::vector<int>{0, 1, 2, 3}));
    // Rows start every 5 elements, the returned width. Row 0 reads 6, 15, 25 from the top image
    // row down, the reverse of KthTransform's 25, 15, 6.
    EXPECT_EQ(Rows(array, 4, 5, 5),
              (Table{{6, 15, 25, 0, 0}, {7, 12, 16, 8, 3}, {10, 14, 15, 6, 1}, {12, 15, 19, 0, 0}}));
    EXPECT_EQ(std::vector<int>(array.begin() + 20, array.end()), std::vector<int>(16, 0));
}

TEST(KthetaExample, KformPlanesAddUpToFiniteRadon) {
    const std::vector<ProjVector> set = Set3();
    std::vector<int> planes(kN * kN * (kN + 1), -1);
    // The result is the highest plane in use, not a count: the last bin is 4, and 4 / 3 = 1.
    EXPECT_EQ(Kform(set.data(), planes.data(), kImage.data(), kN), 1);
    EXPECT_EQ(Rows(planes, 4, 3, 3), (Table{{6, 15, 25}, {16, 7, 12}, {14, 10, 15}, {12, 15, 19}}));
    // A plane has (N + 1) * N = 12 elements. Row 1 here holds 0, 8, 3, which added to 16, 7, 12 in
    // plane 0 gives the finite Radon row 16, 15, 15.
    EXPECT_EQ(Rows(planes, 4, 3, 3, 12), (Table{{0, 0, 0}, {0, 8, 3}, {1, 6, 0}, {0, 0, 0}}));
    EXPECT_EQ(Rows(planes, 4, 3, 3, 24), (Table{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST(KthetaExample, KInfoNamesTheBinOfEachCell) {
    const std::vector<ProjVector> set = Set3();
    // The fill of -7 cannot be a bin number, so cells that KInfo skips stay recognisable.
    std::vector<int> index(kN * kN * (kN + 1), -7);
    EXPECT_EQ(KInfo(set.data(), index.data(), kN), 1);
    EXPECT_EQ(Rows(index, 4, 3, 3), (Table{{2, 1, 0}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}}));
    // Cells that no pixel reaches keep what they held.
    EXPECT_EQ(Rows(index, 4, 3, 3, 12), (Table{{-7, -7, -7}, {-7, 3, 4}, {4, 3, -7}, {-7, -7, -7}}));
}

TEST(KthetaExample, KconstructGivesTheImageBack) {
    const std::vector<ProjVector> set = Set3();
    std::vector<int> planes(kN * kN * (kN + 1));
    const int K = Kform(set.data(), planes.data(), kImage.data(), kN);
    // K may be larger than what Kform returned, up to N - 1, because the planes above that hold
    // zeros.
    for (int k = K; k < kN; ++k) {
        std::vector<int> image(9, -1);
        Kconstruct(set.data(), planes.data(), image.data(), kN, k);
        EXPECT_EQ(image, kImage) << "K = " << k;
    }
}

}  // namespace
