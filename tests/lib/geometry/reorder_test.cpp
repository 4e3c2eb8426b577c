/*
 * Checks that ReOrder sorts the N + 1 records of a set in place by a key given as text. ProjGauss
 * supplies the sets, and MOrder reduces a set to its m values, which identify the records uniquely
 * and so show both the order and whether a record was lost or repeated.
 */
#include "lib/geometry/reorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/proj_gauss.hpp"

namespace {

std::vector<int> MOrder(const std::vector<ProjVector>& set) {
    std::vector<int> order;
    for (const ProjVector& r : set) order.push_back(r.m);
    return order;
}

TEST(ReOrder, ThetaOrdersTheSevenSetByAngle) {
    std::vector<ProjVector> set(8);
    ProjGauss(set.data(), 7);
    ReOrder(set.data(), 7, "theta");
    EXPECT_EQ(MOrder(set), (std::vector<int>{0, 2, 1, 4, 7, 3, 6, 5}));
    ReOrder(set.data(), 7, "m");
    EXPECT_EQ(MOrder(set), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Each key gives a non-decreasing run of its field over all N + 1 records.
TEST(ReOrder, EveryKeySortsAscending) {
    std::vector<ProjVector> set(14);
    ProjGauss(set.data(), 13);
    struct KeyCase {
        const char* key;
        double (*field)(const ProjVector&);
    };
    // Each accessor must return the quantity its key sorts by; for xy that is the absolute
    // product, formed in double so that it cannot wrap.
    const std::vector<KeyCase> keys{
        {"m", [](const ProjVector& r) { return double(r.m); }},
        {"x", [](const ProjVector& r) { return double(r.x); }},
        {"y", [](const ProjVector& r) { return double(r.y); }},
        {"xy", [](const ProjVector& r) { return std::fabs(double(r.x) * r.y); }},
        {"d", [](const ProjVector& r) { return double(r.d); }},
        {"theta", [](const ProjVector& r) { return double(r.theta); }},
        {"n", [](const ProjVector& r) { return double(r.n); }},
    };
    // The set is not rebuilt between keys, so each sort starts from the order the previous key
    // left.
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.key);
        ReOrder(set.data(), 13, k.key);
        for (std::size_t i = 1; i < set.size(); ++i) EXPECT_LE(k.field(set[i - 1]), k.field(set[i]));
        std::vector<int> ms = MOrder(set);
        std::sort(ms.begin(), ms.end());
        for (int i = 0; i <= 13; ++i) EXPECT_EQ(ms[i], i);  // a permutation of the records
    }
}

TEST(ReOrder, UnknownKeyIsRefused) {
    std::vector<ProjVector> set(6);
    ProjGauss(set.data(), 5);
    const std::vector<ProjVector> before = set;
    // Keys must match exactly: a capital letter or a trailing space is enough for refusal.
    for (const char* key : {"", "M", "xy ", "angle"}) {
        // Starts empty, so a call that throws nothing fails the comparison below.
        std::string message;
        try {
            ReOrder(set.data(), 5, key);
        } catch (const FatalError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, std::string("ERROR: Invalid ReOrder arg3 was ") + key +
                               " must be of type: m, x, y, xy , d, theta or n.\n");
        // The refusal must come before any record moves.
        EXPECT_EQ(MOrder(set), MOrder(before));
    }
}

}  // namespace
