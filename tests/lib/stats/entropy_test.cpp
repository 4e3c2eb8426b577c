/*
 * Checks the entropy measurement together with the text the console reporter prints for it.
 * Measure runs a series through MeasureEntropy, compares the shorter Entropy call with it and
 * captures the printed block. The tests then hold the number against hand-worked values or
 * ReferenceEntropy, and the text against Block, which rebuilds the expected output. Comparisons
 * with the reference are exact, so the order of floating-point additions matters.
 */
#include "lib/stats/entropy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "report/reporter.hpp"

namespace {

// Pairs the unrounded entropy with the printed text, which shows only six decimals.
struct Measured {
    double h;
    std::string block;
};

// The block as measured and as the console reporter prints it; Entropy()
// gives the block's entropy alone.
Measured Measure(const int* values, long count) {
    const EntropyBlock block = MeasureEntropy(values, count);
    EXPECT_EQ(Entropy(values, count), block.entropy);
    // Capturing has to start before the reporter runs; reading the captured text also ends the
    // capture, so the next call can start its own.
    testing::internal::CaptureStdout();
    Reporter::Console().entropy(block);
    return {block.entropy, testing::internal::GetCapturedStdout()};
}

Measured Measure(const std::vector<int>& values) { return Measure(values.data(), static_cast<long>(values.size())); }

// The power line is derived from h, so callers pass the measured entropy to get matching digits.
// An h of 1 prints 2.000000 there.
std::string Block(long count, int lo, int hi, long symbols, double sum, double h) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "\n Number of data points: %ld \n Data range: %d to %d \n Number of symbols: %ld \n"
                  " Sum of probabilities: %f \n Entropy (in b.p.p.): %f \n 2 ^ ent: %f \n",
                  count, lo, hi, symbols, sum, h, std::pow(2.0, h));
    return text;
}

// The textbook form: a histogram by value, summed in ascending order of value.
double ReferenceEntropy(const std::vector<int>& values) {
    // The map iterates by ascending key, which fixes the order of the additions below; another
    // order could change the last bits of the sum. An empty series skips the loop, so nothing is
    // divided by zero.
    std::map<int, long> histogram;
    for (int v : values) ++histogram[v];
    double h = 0.0;
    for (const auto& [value, n] : histogram) {
        const double p = static_cast<double>(n) / static_cast<double>(values.size());
        h += p * std::log2(1.0 / p);
    }
    return h;
}

TEST(Entropy, WorkedExamples) {
    struct Case {
        std::vector<int> values;
        double h;
        int lo, hi;
        long symbols;
    };
    // Three equal values in four: 0.75 * 0.415037 + 0.25 * 2 = 0.811278, the figure checked again
    // at the end of this test.
    const double three_quarters = 0.75 * std::log2(4.0 / 3.0) + 0.25 * std::log2(4.0);
    const Case cases[] = {
        {{42}, 0.0, 42, 42, 1},
        {{7, 7, 7, 7, 7}, 0.0, 7, 7, 1},
        {{0, 1, 0, 1}, 1.0, 0, 1, 2},
        {{3, 2, 1, 0}, 2.0, 0, 3, 4},
        {{0, 0, 0, 1}, three_quarters, 0, 1, 2},
        {{-5, 300, -5}, (2.0 / 3) * std::log2(1.5) + (1.0 / 3) * std::log2(3.0), -5, 300, 2},
    };
    for (const Case& c : cases) {
        const Measured m = Measure(c.values);
        EXPECT_NEAR(m.h, c.h, 1e-12);
        EXPECT_EQ(m.block, Block(static_cast<long>(c.values.size()), c.lo, c.hi, c.symbols, 1.0, m.h));
    }
    EXPECT_NEAR(Measure({0, 0, 0, 1}).h, 0.811278, 1e-6);
}

TEST(Entropy, SingleSymbolPrintsUnitSumAndPower) {
    const Measured m = Measure({9, 9, 9});
    EXPECT_NE(m.block.find(" Sum of probabilities: 1.000000 \n"), std::string::npos);
    // The match includes the space before the digit, so a negative zero printed as -0.000000 would
    // fail.
    EXPECT_NE(m.block.find(" Entropy (in b.p.p.): 0.000000 \n"), std::string::npos);
    EXPECT_NE(m.block.find(" 2 ^ ent: 1.000000 \n"), std::string::npos);
}

TEST(Entropy, EmptyRunPrintsZeroBlockAndReturnsZero) {
    const Measured m = Measure(nullptr, 0);
    EXPECT_EQ(m.h, 0.0);
    // Even in the zero block the last line reads 1.000000, because 2 to the power 0 is 1.
    EXPECT_EQ(m.block, Block(0, 0, 0, 0, 0.0, 0.0));
}

TEST(Entropy, LeavesValuesUntouched) {
    // The values are unsorted and span the whole int range, so sorting the caller's array in place
    // would show.
    std::vector<int> values{5, -1, 3, 3, INT_MIN, INT_MAX};
    const std::vector<int> original = values;
    Measure(values);
    EXPECT_EQ(values, original);
}

// Runs of narrow range are counted in a table, wide ones sorted (comparison
// sort when short, radix sort when long); every path must give the entries
// of a plain histogram in ascending order, bit for bit in the entropy.
TEST(Entropy, LargeRunsMatchReferenceExactly) {
    // The fixed seed repeats the same generator output on each run.
    std::mt19937 rng(7);
    const struct {
        int lo, hi;
        long count;
    } ranges[] = {{-3, 3, 5000},   {0, 255, 70000}, {-1000000, 1000000, 1000}, {-200000, 200000, 300000}, {-1000000, 1000000, 40000},
                  {INT_MIN, INT_MAX, 30000}, {100, 100, 4096}};
    for (const auto& r : ranges) {
        std::uniform_int_distribution<int> pick(r.lo, r.hi);
        std::vector<int> values(r.count);
        for (int& v : values) v = pick(rng);
        // Random picks would hardly hit both limits, so they are planted; the width hi - lo then
        // no longer fits an int.
        if (r.lo == INT_MIN) values[17] = INT_MIN, values[99] = INT_MAX;
        const std::vector<int> original = values;
        const Measured m = Measure(values);
        EXPECT_EQ(values, original);
        // Exact equality holds only if the terms are formed and added in the same order as in the
        // reference.
        EXPECT_EQ(m.h, ReferenceEntropy(values));
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // After std::unique the distinct values fill the front and the rest is unspecified, so the
        // maximum is at symbols - 1, not at the back: 1, 1, 4 leaves two symbols with 4 at index
        // 1.
        const long symbols = std::unique(sorted.begin(), sorted.end()) - sorted.begin();
        const std::string head = Block(r.count, sorted.front(), sorted[symbols - 1], symbols, 1.0, m.h);
        // The sum of many probabilities may print as 1.000000 only to rounding.
        EXPECT_EQ(m.block.substr(0, m.block.find(" Sum")), head.substr(0, head.find(" Sum")));
    }
}

}  // namespace
