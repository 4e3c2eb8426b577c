/*
 * Checks the CALIC predictor, which adds a learned bias to the GAP estimate of a neighbourhood.
 * The energy level and the texture pattern choose a context record, the mean of that record
 * corrects the prediction, and afterwards the true value's distance from the rounded GAP is added
 * to the same record. One form leaves that update to a separate call made by the caller, while the
 * others do it inside. The context table is the only state carried from one call to the next, so
 * the tests start from an empty table unless they study a sequence.
 */
#include "lib/predict/calic.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/predict/loco_gap.hpp"

namespace {

using Nbr = std::array<int, kNeighbourhoodSize>;

// Cell 0 is set to 1 after the fill, whatever v is. The flat tests still expect exactly v, so that
// cell must not enter the prediction as a sample.
Nbr Flat(int v) {
    Nbr n;
    n.fill(v);
    n[0] = 1;
    return n;
}

// Cells without a parameter are 0, apart from cell 0. All arguments are plain ints in the order W,
// WW, N, NW, NE, NN, NNE, so a swapped pair compiles without complaint.
Nbr MakeNbr(int W, int WW, int N, int NW, int NE, int NN, int NNE) {
    Nbr n = Flat(0);
    n[kW] = W;
    n[kWW] = WW;
    n[kN] = N;
    n[kNW] = NW;
    n[kNE] = NE;
    n[kNN] = NN;
    n[kNNE] = NNE;
    return n;
}

// Count 0 marks a record without history. The predictor has to treat its bias as 0 there, since
// the mean would otherwise divide by zero.
template <typename Record>
std::vector<Record> EmptyTable() {
    return std::vector<Record>(kCalicContexts, Record{0, 0});
}

TEST(CalicEnergyLevel, EachLevelStartsAtItsThreshold) {
    struct Case { long energy; int level; };
    // The pairs straddle the thresholds 5, 15, 25, 42, 60, 85 and 140, giving the last energy
    // below and the first one at the new level. Negative energies fall into level 0.
    const Case cases[] = {
        {-1000, 0}, {-1, 0}, {0, 0}, {4, 0}, {5, 1}, {14, 1}, {15, 2}, {24, 2}, {25, 3},
        {41, 3}, {42, 4}, {59, 4}, {60, 5}, {84, 5}, {85, 6}, {139, 6}, {140, 7}, {100000, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(CalicEnergyLevel(c.energy), c.level) << c.energy;
}

TEST(CalicTexturePattern, BitSetOnlyWhenStrictlyGreater) {
    // N, W, NW, NE, NN, WW = 1..6 -> 2N - NN = -3, 2W - WW = -2.
    const Nbr n = MakeNbr(/*W*/ 2, /*WW*/ 6, /*N*/ 1, /*NW*/ 3, /*NE*/ 4, /*NN*/ 5, 0);
    struct Case { double G; int pattern; };
    // The compared values are all different, so raising G passes them one at a time and shows
    // which bit belongs to which. At 1.25 it exceeds -3, -2 and N = 1, giving 0x40 + 0x80 + 1 =
    // 0xC1.
    const Case cases[] = {
        {-3.0, 0},           // equals 2N - NN: clear
        {-2.5, 0x40},
        {-2.0, 0x40},        // equals 2W - WW
        {-1.5, 0xC0},
        {1.0, 0xC0},         // equals N
        {1.25, 0xC1},
        {2.0, 0xC1},         // equals W
        {4.0, 0xC1 | 2 | 4}, // equals NE
        {6.0, 0xFF & ~0x20}, // equals WW
        {6.5, 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(CalicTexturePattern(n.data(), c.G), c.pattern) << c.G;
}

TEST(PredictCalic, FlatNeighbourhoodWithEmptyTableGivesItsValueInEveryForm) {
    for (int v : {0, 90, 255, 2000}) {
        const Nbr n = Flat(v);
        auto wide = EmptyTable<WideContext>();
        auto narrow = EmptyTable<NarrowContext>();
        // Starts at an impossible index, so a call that failed to store one would be noticed.
        int16_t index = -1;
        EXPECT_EQ(calic_separate::predict_CALIC(n.data(), 0, 0, wide.data(), &index), v);
        EXPECT_EQ(index, 0);
        // The true value equals the GAP, so the update adds an error of 0. That is why the calls
        // below can share this table and still see no bias.
        EXPECT_EQ(calic_by_value::predict_CALIC(n.data(), v, 0, 0, 17, narrow.data()), v);
        EXPECT_EQ(calic_in_place::predict_CALIC_values(n.data(), 0, 0, v, narrow.data()), v);
        // With stride 2, both the west error at slot[1] and the north error at slot[0] are 0, and
        // the current sample is the last element.
        const int slot[3] = {0, 0, v};
        EXPECT_EQ(calic_in_place::predict_CALIC(n.data(), slot + 2, 2, narrow.data()), v);
    }
}

TEST(PredictCalic, ContextIndexIsHalfEnergyLevelTimes256PlusTexture) {
    // The halving is an integer division: 20 + 21 = 41 is level 3, which gives class 1 and index
    // 256, while 42 is level 4 and gives 512. The two errors are added with their signs, so -50 +
    // 10 stays in class 0, where the sum of their sizes, 60, would reach class 2.
    struct Case { int eW, eN; int16_t index; };
    // Flat neighbourhood: dh = dv = 0 and texture 0, so the energy is eW + eN.
    const Case cases[] = {
        {4, 0, 0}, {3, 2, 0}, {14, 0, 0}, {15, 0, 256}, {20, 21, 256}, {42, 0, 512},
        {84, 0, 512}, {85, 0, 768}, {139, 0, 768}, {140, 0, 768}, {-50, 10, 0}, {-5, -5, 0},
    };
    const Nbr n = Flat(50);
    for (const Case& c : cases) {
        auto wide = EmptyTable<WideContext>();
        int16_t index = -1;
        calic_separate::predict_CALIC(n.data(), c.eW, c.eN, wide.data(), &index);
        EXPECT_EQ(index, c.index) << c.eW << " + " << c.eN;
    }
    // W = WW = 4, rest 0: G = 2, dh + dv = 4, texture bits N, NW, NE, NN, 2N - NN.
    auto wide = EmptyTable<WideContext>();
    int16_t index = -1;
    EXPECT_EQ(calic_separate::predict_CALIC(MakeNbr(4, 4, 0, 0, 0, 0, 0).data(), 0, 0, wide.data(),
                                            &index),
              2);
    // The bits 2, 32 and 128 stay clear because W, WW and 2W - WW are all 4, which is not below G
    // = 2.
    EXPECT_EQ(index, 1 + 4 + 8 + 16 + 64);
    // 4 + 1 is level 1, still in the first class; 4 + 11 is level 2.
    calic_separate::predict_CALIC(MakeNbr(4, 4, 0, 0, 0, 0, 0).data(), 1, 0, wide.data(), &index);
    EXPECT_EQ(index, 93);
    calic_separate::predict_CALIC(MakeNbr(4, 4, 0, 0, 0, 0, 0).data(), 11, 0, wide.data(), &index);
    EXPECT_EQ(index, 256 + 93);
}

TEST(PredictCalic, BiasIsTheRecordMeanTakenBeforeTheUpdate) {
    struct Case { int sum, count, expected; };
    // The result is floor(G + sum / count + 0.5), so halves round upwards: 10 / 4 = 2.5 gives 103
    // and -10 / 4 = -2.5 gives 98. With -3 / 4 the value before the floor is 99.75, hence 99.
    const Case cases[] = {{0, 0, 100}, {10, 4, 103}, {-10, 4, 98}, {-2, 4, 100}, {-3, 4, 99}, {127, 127, 101}};
    const Nbr n = Flat(100);
    for (const Case& c : cases) {
        auto wide = EmptyTable<WideContext>();
        auto narrow = EmptyTable<NarrowContext>();
        wide[0] = {c.sum, static_cast<uint8_t>(c.count)};
        narrow[0] = {static_cast<int16_t>(c.sum), static_cast<uint8_t>(c.count)};
        int16_t index = -1;
        EXPECT_EQ(calic_separate::predict_CALIC(n.data(), 0, 0, wide.data(), &index), c.expected);
        EXPECT_EQ(wide[0].count, c.count);  // no update inside this form
        // Passing 0 as the true value makes the update's error -100. For the record {10, 4} a mean
        // taken after it would be -90 / 5 = -18, so the expected 103 proves the order.
        EXPECT_EQ(calic_by_value::predict_CALIC(n.data(), 0, 0, 0, 0, narrow.data()), c.expected);
    }
}

TEST(PredictCalic, InPlaceFormReadsErrorsOnePositionAndOneStrideBack) {
    // Rows of 5; current sample at row 1, column 2.
    struct Case { int west, north; int index; };
    // The errors add up to 30, -10, 4 and 150, which are levels 3, 0, 0 and 7 and so classes 1, 0,
    // 0 and 3.
    const Case cases[] = {{20, 10, 256}, {-20, 10, 0}, {2, 2, 0}, {100, 50, 768}};
    const Nbr n = Flat(40);
    for (const Case& c : cases) {
        std::array<int, 10> slot{};
        slot[2] = c.north;
        slot[6] = c.west;
        // The true value is 45 against a GAP of 40, which is the sum of 5 expected in the chosen
        // record.
        slot[7] = 45;
        auto narrow = EmptyTable<NarrowContext>();
        EXPECT_EQ(calic_in_place::predict_CALIC(n.data(), &slot[7], 5, narrow.data()), 40);
        EXPECT_EQ(narrow[c.index].count, 1) << c.west << " " << c.north;
        EXPECT_EQ(narrow[c.index].sum, 5);
    }
}

TEST(PredictCalic, UpdateInsideFeedsTrueValueMinusRoundedGap) {
    // G = 2.75 (rounded 3) with d = 8.
    const Nbr n = MakeNbr(2, 0, 2, 0, 3, 2, 0);
    auto narrow = EmptyTable<NarrowContext>();
    int16_t index = -1;
    auto wide = EmptyTable<WideContext>();
    // This form does not touch its table, so it can be used just to learn which record the
    // updating calls below will hit.
    calic_separate::predict_CALIC(n.data(), 0, 0, wide.data(), &index);
    EXPECT_EQ(calic_by_value::predict_CALIC(n.data(), 10, 0, 0, 0, narrow.data()), 3);
    // The error is 10 - 3 = 7, measured from the rounded GAP and not from 2.75.
    EXPECT_EQ(narrow[index].sum, 7);
    EXPECT_EQ(narrow[index].count, 1);
    // Next call adds the mean 7 to G: floor(2.75 + 7 + 0.5) = 10.
    EXPECT_EQ(calic_by_value::predict_CALIC(n.data(), 0, 0, 0, 0, narrow.data()), 10);
    // The second error is 0 - 3 = -3, so the sum becomes 7 - 3 = 4. Measured from the corrected
    // prediction 10 it would have been -10.
    EXPECT_EQ(narrow[index].sum, 4);
    EXPECT_EQ(narrow[index].count, 2);
}

TEST(UpdateCalicContext, HundredTwentyEighthUpdateHalvesCountAndSum) {
    struct Case { int sumBefore, countBefore, error, sumAfter, countAfter; };
    const Case cases[] = {
        {-4, 127, -1, -2, 64},  // -5 halves to -2, towards zero
        {4, 127, 1, 2, 64},
        {6, 127, 1, 3, 64},
        {-8, 126, 1, -7, 127},  // the 127th update does not halve
        {0, 0, -9, -9, 1},
    };
    for (const Case& c : cases) {
        auto wide = EmptyTable<WideContext>();
        wide[700] = {c.sumBefore, static_cast<uint8_t>(c.countBefore)};
        UpdateCALICcontext(c.error, wide.data(), 700);
        EXPECT_EQ(wide[700].sum, c.sumAfter);
        EXPECT_EQ(wide[700].count, c.countAfter);

        // The narrow forms share the same update, with X - G as the error.
        auto narrow = EmptyTable<NarrowContext>();
        narrow[0] = {static_cast<int16_t>(c.sumBefore), static_cast<uint8_t>(c.countBefore)};
        // A flat neighbourhood with zero errors has energy 0 and no texture bits, so the update
        // lands in record 0.
        calic_by_value::predict_CALIC(Flat(100).data(), 100 + c.error, 0, 0, 0, narrow.data());
        EXPECT_EQ(narrow[0].sum, c.sumAfter);
        EXPECT_EQ(narrow[0].count, c.countAfter);
    }
}

TEST(UpdateCalicContext, CountStaysBelow128OverManyUpdates) {
    auto wide = EmptyTable<WideContext>();
    for (int i = 1; i <= 127; ++i) UpdateCALICcontext(1, wide.data(), 3);
    EXPECT_EQ(wide[3].count, 127);
    EXPECT_EQ(wide[3].sum, 127);
    // The count reaches 128 and is halved together with the sum, which keeps the mean at 1 while
    // giving later errors more weight.
    UpdateCALICcontext(1, wide.data(), 3);
    EXPECT_EQ(wide[3].count, 64);
    EXPECT_EQ(wide[3].sum, 64);
    EXPECT_EQ(wide[2].count, 0);
    EXPECT_EQ(wide[4].count, 0);
}

TEST(UpdateCalicContext, IndexOutsideTheTableIsFatal) {
    auto wide = EmptyTable<WideContext>();
    // Valid indices run from 0 to 1023: four energy classes of 256 texture patterns.
    EXPECT_THROW(UpdateCALICcontext(1, wide.data(), -1), FatalError);
    EXPECT_THROW(UpdateCALICcontext(1, wide.data(), 1024), FatalError);
    UpdateCALICcontext(1, wide.data(), 1023);
    EXPECT_EQ(wide[1023].count, 1);
}

TEST(NarrowContext, SumWrapsPastInt16AndBiasFollows) {
    auto narrow = EmptyTable<NarrowContext>();
    // One more error of 1 takes the sum to 32768, which 16 bits store as -32768. The count becomes
    // 2, so the next bias is -16384.
    narrow[0] = {32767, 1};
    calic_by_value::predict_CALIC(Flat(100).data(), 101, 0, 0, 0, narrow.data());
    EXPECT_EQ(narrow[0].sum, -32768);
    EXPECT_EQ(narrow[0].count, 2);
    // Bias -16384 now.
    EXPECT_EQ(calic_in_place::predict_CALIC_values(Flat(100).data(), 0, 0, 100, narrow.data()),
              100 - 16384);

    // An error far beyond 16 bits wraps as well: 70000 = 65536 + 4464.
    narrow[0] = {0, 0};
    calic_by_value::predict_CALIC(Flat(0).data(), 70000, 0, 0, 0, narrow.data());
    EXPECT_EQ(narrow[0].sum, 4464);

    // The wide layout keeps the sum.
    auto wide = EmptyTable<WideContext>();
    wide[0] = {32767, 1};
    UpdateCALICcontext(1, wide.data(), 0);
    EXPECT_EQ(wide[0].sum, 32768);
}

// The three forms share one implementation: fed the same sequence, with the
// separate form's caller feeding back X - GAP as the inside update does, they
// predict alike and fill their tables alike.
TEST(PredictCalic, FormsAgreeOverARandomSequence) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> value(0, 255);
    std::uniform_int_distribution<int> error(-40, 40);
    auto wide = EmptyTable<WideContext>();
    auto byValue = EmptyTable<NarrowContext>();
    auto inPlace = EmptyTable<NarrowContext>();
    auto pointer = EmptyTable<NarrowContext>();
    for (int i = 0; i < 20000; ++i) {
        Nbr n;
        for (int& cell : n) cell = value(rng);
        n[0] = 1;
        // The neighbouring errors are drawn freely instead of being derived from earlier
        // predictions, so negative energies occur too.
        const int X = value(rng), eW = error(rng), eN = error(rng);
        int16_t index = -1;
        const int p = calic_separate::predict_CALIC(n.data(), eW, eN, wide.data(), &index);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kCalicContexts);
        // This must follow the prediction and use the index it returned, otherwise the mean would
        // already contain the current error.
        UpdateCALICcontext(X - predict_GAP(n.data()), wide.data(), index);
        ASSERT_EQ(calic_by_value::predict_CALIC(n.data(), X, eW, eN, 0, byValue.data()), p);
        ASSERT_EQ(calic_in_place::predict_CALIC_values(n.data(), eW, eN, X, inPlace.data()), p);
        // With stride 3 the north error is slot[0] and the west error is slot[2]; slot[1] is only
        // filler.
        const int slot[4] = {eN, 0, eW, X};
        ASSERT_EQ(calic_in_place::predict_CALIC(n.data(), slot + 3, 3, pointer.data()), p);
    }
    // Wide and narrow sums can be compared only as long as the 16-bit ones have not wrapped.
    for (int i = 0; i < kCalicContexts; ++i) {
        ASSERT_EQ(wide[i].sum, byValue[i].sum) << i;
        ASSERT_EQ(wide[i].count, byValue[i].count) << i;
        ASSERT_EQ(inPlace[i].sum, byValue[i].sum) << i;
        ASSERT_EQ(pointer[i].sum, byValue[i].sum) << i;
    }
}

}  // namespace
