#pragma once
// Tables of command lines a program refuses, and the two ways the programs
// end such a run: with the message as the last line of their output, or with
// the message as their whole output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace refusals {

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

inline std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; }

// A missing or unreadable argument is followed by one usage line, and only
// such an argument; returns the output without it.
inline std::string WithoutUsageLine(const testing_support::RunResult& run, const Refusal& r) {
    const bool argument = std::string(r.message).rfind("ERROR: could not read in", 0) == 0;
    const auto last = run.output.rfind('\n', run.output.size() >= 2 ? run.output.size() - 2 : 0);
    const std::size_t start = last == std::string::npos ? 0 : last + 1;
    const bool usage = run.output.compare(start, 7, "usage: ") == 0;
    EXPECT_EQ(usage, argument) << r.name << ": " << run.output;
    return usage ? run.output.substr(0, start) : run.output;
}

// Status 1, and the output ends with the line that `r.message` starts.
inline void ExpectLastLine(const testing_support::RunResult& given, const Refusal& r) {
    testing_support::RunResult run = given;
    run.output = WithoutUsageLine(given, r);
    EXPECT_EQ(run.status, 1) << r.name << ": " << run.output;
    const auto at = run.output.find(r.message);
    ASSERT_NE(at, std::string::npos) << r.name << ": " << run.output;
    EXPECT_EQ(run.output.find('\n', at), run.output.size() - 1) << r.name << ": " << run.output;
}

// Status 1, and the output is one line: `r.message`, or where that ends in
// "..." a line that starts with the text before it.
inline void ExpectOnlyLine(const testing_support::RunResult& given, const Refusal& r) {
    testing_support::RunResult run = given;
    run.output = WithoutUsageLine(given, r);
    EXPECT_EQ(run.status, 1);
    const std::string message = r.message;
    if (message.size() > 3 && message.compare(message.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(run.output.rfind(message.substr(0, message.size() - 3), 0), 0u) << run.output;
    } else {
        EXPECT_EQ(run.output, message);
    }
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
}

}  // namespace refusals
