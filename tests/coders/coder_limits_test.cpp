// Every coder called as a library routine with P, Q, N and the mode or rounds
// at and around the int limits: each request is refused by the argument
// checks with one "ERROR: ..." line, before the image is looked at. Under the
// sanitizer build an overflow in the size arithmetic aborts instead.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "coders/coder_call.hpp"
#include "tests/support/support.hpp"

namespace {

struct Limits {
    const char* name;
    int P, Q, N, modeOrRounds;
};

// 1 is a valid mode and a valid number of rounds for every coder.
const Limits kCases[] = {
    {"p_max_q_2", INT_MAX, 2, 1, 1},
    {"p_max_q_4", INT_MAX, 4, 3, 1},
    {"p_max_q_max", INT_MAX, INT_MAX, 3, 1},
    {"p_q_n_max", INT_MAX, INT_MAX, INT_MAX - 1, 1},
    {"q_max_n_max", 3, INT_MAX, INT_MAX - 1, 1},
    {"n_max", 10, 10, INT_MAX, 1},
    {"n_min", 10, 10, INT_MIN, 1},
    {"p_min", INT_MIN, 10, 3, 1},
    {"q_min", 10, INT_MIN, 3, 1},
    {"p_q_46341", 46341, 46341, 3, 1},
    {"p_q_46340_n_max", 46340, 46340, 46339, 1},
    {"p_half_max", 1 << 30, 3, 2, 1},
    {"p_max_last_max", INT_MAX, 3, 2, INT_MAX},
    {"p_max_last_min", INT_MAX, 3, 2, INT_MIN},
};

using LimitCall = std::tuple<mojette::Coder, Limits>;

class CoderLimits : public ::testing::TestWithParam<LimitCall> {};

TEST_P(CoderLimits, RefusedByTheArgumentChecks) {
    const auto& [coder, limits] = GetParam();
    const std::vector<int> pixels = testing_support::FlatImage(4, 4, 7);
    const mojette::CoderRequest request{coder, limits.P, limits.Q, limits.N, limits.modeOrRounds};
    const std::string error = testing_support::FatalMessage(
        [&] { mojette::RunCoder(request, mojette::ImageView{pixels.data(), 4, 4}, Outputs::Silent()); });
    EXPECT_EQ(error.rfind("ERROR: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    // Not the image's size check: the arguments alone were refused.
    EXPECT_EQ(error.find("the image is"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(EveryCoder, CoderLimits,
                         ::testing::Combine(::testing::ValuesIn(mojette::AllCoders()),
                                            ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<LimitCall>& info) {
                             return std::string(mojette::CoderName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
