/*
 * Checks that the row rearrangers move whole rows of a buffer from the order of one record key to
 * the order of another. Each row is filled with values derived from its record's m, so a row's
 * content tells which record it belongs to wherever it lands. The record set is sorted along with
 * the rows, which lets the tests read the new order back from it.
 */
#include "lib/geometry/rearrange_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/proj_gauss.hpp"
#include "lib/geometry/reorder.hpp"
#include "tests/support/support.hpp"

namespace {

constexpr int kN = 7;
constexpr long kRow = 3;

// Row of record m: m*10, m*10 + 1, m*10 + 2, in the element type T.
template <typename T>
std::vector<T> RowsInMOrder() {
    std::vector<T> rows;
    // The bound is inclusive because a set for size N has N + 1 records, here 8 rows and 24
    // elements.
    for (int m = 0; m <= kN; ++m)
        for (long c = 0; c < kRow; ++c) rows.push_back(static_cast<T>(m * 10 + c));
    return rows;
}

template <typename T>
void ExpectRowsFollowSet(const std::vector<T>& rows, const std::vector<ProjVector>& set) {
    for (int i = 0; i <= kN; ++i)
        for (long c = 0; c < kRow; ++c)
            EXPECT_EQ(rows[i * kRow + c], static_cast<T>(set[i].m * 10 + c)) << "row " << i;
}

template <typename T, typename Rearrange>
void CheckMToThetaAndBack(Rearrange rearrange) {
    std::vector<ProjVector> set(kN + 1);
    ProjGauss(set.data(), kN);
    std::vector<T> rows = RowsInMOrder<T>();
    // The first key must describe how the rows lie now, and the second how they should lie
    // afterwards.
    rearrange(rows.data(), set.data(), kRow, kN, "m", "theta");
    std::vector<int> ms;
    for (const ProjVector& r : set) ms.push_back(r.m);
    EXPECT_EQ(ms, (std::vector<int>{0, 2, 1, 4, 7, 3, 6, 5}));
    ExpectRowsFollowSet(rows, set);
    rearrange(rows.data(), set.data(), kRow, kN, "theta", "m");
    EXPECT_EQ(rows, RowsInMOrder<T>());
}

TEST(ReArrangeRows, MovesEachRowToThePlaceOfItsRecordInTheNewOrder) {
    CheckMToThetaAndBack<int>(ReArrangeRows);
    CheckMToThetaAndBack<float>(ReArrangeRowsFloat);
    CheckMToThetaAndBack<double>(ReArrangeRowsDouble);
}

// Rows laid out by d (ties by theta, as the copy is sorted by theta first).
TEST(ReArrangeRows, FromKeyTiesFollowTheta) {
    std::vector<ProjVector> set(kN + 1);
    ProjGauss(set.data(), kN);
    std::vector<ProjVector> byD = set;
    ReOrder(byD.data(), kN, "theta");
    // Equal d values keep their theta order only if this sort is stable. The layout becomes 0, 7,
    // 1, 6, 2, 4, 3, 5, as m = 2 to 5 share d = sqrt(5).
    ReOrder(byD.data(), kN, "d");
    std::vector<int> rows;
    for (const ProjVector& r : byD) rows.push_back(r.m);
    ReArrangeRows(rows.data(), set.data(), 1, kN, "d", "m");
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ReArrangeRows, BadArgumentsAreRefused) {
    std::vector<ProjVector> set(kN + 1);
    ProjGauss(set.data(), kN);
    std::vector<int> rows = RowsInMOrder<int>();
    auto message = [](auto body) { return testing_support::FatalMessage(body); };
    EXPECT_EQ(message([&] { ReArrangeRows(rows.data(), set.data(), kRow, kN, "q", "m"); }),
              "ERROR: Invalid ReOrder arg3 was q must be of type: m, x, y, xy , d, theta or n.\n");
    EXPECT_EQ(message([&] { ReArrangeRows(rows.data(), set.data(), -1, kN, "m", "m"); }),
              "ERROR: ReArrangeRows needs a row length of at least 0, not -1.\n");
    // Eight rows of 2^62 four-byte ints come to 2^67 bytes. A 64-bit product would wrap to 0 and
    // ask for an empty buffer, so the size has to be checked before it is multiplied out.
    EXPECT_EQ(message([&] { ReArrangeRows(rows.data(), set.data(), 1L << 62, kN, "m", "m"); }),
              "ERROR: Buffer Memory could not be allocated.\n");
    EXPECT_EQ(rows, RowsInMOrder<int>());
}

}  // namespace
