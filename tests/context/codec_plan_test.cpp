// ctxcodec's plan of a run: the size of every round's image and the slot
// stride that its coding and its decoding share.
#include <gtest/gtest.h>

#include <string>

#include "context/codec_driver.hpp"
#include "lib/fatal.hpp"

namespace {

using ctxcodec::PlanRounds;
using ctxcodec::RoundPlan;

// 64 by 64 with N = 6: each round codes the last projection raster of the
// one before, Q + 5 rows of ceil(P / 6) + 5 columns, turned to be wider than
// high; the later rounds keep the first round's slots (1072 bins), which are
// far longer than their own largest projections (324, 165, 94 bins).
TEST(CodecPlan, LaterRoundsKeepTheFirstRoundsSlots) {
    const RoundPlan plan = PlanRounds(64, 64, 6, 4);
    ASSERT_EQ(plan.sizes.size(), 4u);
    const int expected[4][2] = {{64, 64}, {69, 16}, {21, 17}, {22, 9}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(plan.sizes[r].P, expected[r][0]) << r;
        EXPECT_EQ(plan.sizes[r].Q, expected[r][1]) << r;
        EXPECT_EQ(plan.strides[r], 63L * 16 + 64) << r;
    }
    EXPECT_EQ(plan.largestStride, 1072);
}

// 6 by 5 with N = 4: the second round would code an 8 by 5 raster, more
// than the 30 pixels of the first round's image buffer.
TEST(CodecPlan, RefusesARoundLargerThanTheFirst) {
    EXPECT_EQ(PlanRounds(6, 5, 4, 1).sizes.size(), 1u);
    try {
        PlanRounds(6, 5, 4, 2);
        FAIL() << "not refused";
    } catch (const FatalError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("ERROR: round 1 would code a 8 by 5 image", 0), 0u) << message;
        EXPECT_EQ(message.back(), '\n');
    }
}

}  // namespace
