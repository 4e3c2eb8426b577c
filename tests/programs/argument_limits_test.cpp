// Every program given P, Q, N (and the last argument) at and around the int
// limits: each run is refused by the argument checks, before any file is read
// or buffer allocated, with one "ERROR: ..." line and status 1. Under the
// sanitizer build an overflow in the size arithmetic ends the run with the
// sanitizer's own status instead.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/programs/round_runs.hpp"
#include "tests/support/coder_table.hpp"
#include "tests/support/support.hpp"

namespace {

using namespace testing_support;

struct Limits {
    const char* name;
    std::vector<std::string> args;  // P Q image N TYPE-or-ROUNDS
};

// 1 is a valid TYPE and a valid number of rounds for every program.
const Limits kCases[] = {
    {"p_max_q_2", {"2147483647", "2", "in.pgm", "1", "1"}},
    {"p_max_q_4", {"2147483647", "4", "in.pgm", "3", "1"}},
    {"p_max_q_max", {"2147483647", "2147483647", "in.pgm", "3", "1"}},
    {"p_q_n_max", {"2147483647", "2147483647", "in.pgm", "2147483646", "1"}},
    {"q_max_n_max", {"3", "2147483647", "in.pgm", "2147483646", "1"}},
    {"q_max_p_2", {"2", "2147483647", "in.pgm", "2", "1"}},
    {"n_max", {"10", "10", "in.pgm", "2147483647", "1"}},
    {"n_min", {"10", "10", "in.pgm", "-2147483648", "1"}},
    {"p_min", {"-2147483648", "10", "in.pgm", "3", "1"}},
    {"q_min", {"10", "-2147483648", "in.pgm", "3", "1"}},
    {"p_above_int", {"2147483648", "10", "in.pgm", "3", "1"}},
    {"n_below_int", {"10", "10", "in.pgm", "-2147483649", "1"}},
    // Just past the image's int count, and its largest side with a large N.
    {"p_q_46341", {"46341", "46341", "in.pgm", "3", "1"}},
    {"p_q_46340_n_max", {"46340", "46340", "in.pgm", "46339", "1"}},
    {"p_half_max", {"1073741824", "3", "in.pgm", "2", "1"}},
    {"q_half_max", {"3", "1073741824", "in.pgm", "2", "1"}},
    {"p_max_last_max", {"2147483647", "3", "in.pgm", "2", "2147483647"}},
    {"p_max_last_min", {"2147483647", "3", "in.pgm", "2", "-2147483648"}},
};

using LimitRun = std::tuple<std::string, Limits>;

class ArgumentLimits : public ::testing::TestWithParam<LimitRun> {};

TEST_P(ArgumentLimits, RefusedWithOneErrorLine) {
    const auto& [program, limits] = GetParam();
    WorkDir dir;
    // A readable image: a case that slipped past the checks would print the
    // reader's lines before failing.
    WritePgm(dir / "in.pgm", 4, 4, FlatImage(4, 4, 7));
    const RunResult run = RunProgram(program, limits.args, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    // One "ERROR: ..." line; an argument that is no int is followed by the usage line.
    const std::size_t end = run.output.find('\n');
    ASSERT_NE(end, std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind("ERROR: ", 0), 0u) << run.output;
    const std::string rest = run.output.substr(end + 1);
    if (!rest.empty()) {
        EXPECT_EQ(rest.rfind(std::string("usage: ") + program + " ", 0), 0u) << run.output;
        EXPECT_EQ(rest.find('\n'), rest.size() - 1) << run.output;
    }
    EXPECT_TRUE(round_runs::OutputFiles(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ArgumentLimits,
                         ::testing::Combine(::testing::ValuesIn(CoderNames()), ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<LimitRun>& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
