#pragma once
// The tests' table of coders, from the registry's one list: every coder with
// a run that each of them finishes, so that no test names or counts them.
#include <string>
#include <vector>

#include "coders/coder_call.hpp"

namespace testing_support {

// A P by Q image with N projections that every coder codes in both modes
// (stcode's INTER cascade included) and over two rounds.
inline constexpr int kEveryCoderP = 15, kEveryCoderQ = 10, kEveryCoderN = 3, kEveryCoderRounds = 2;

// Each coder once: INTER, or two rounds.
std::vector<mojette::CoderRequest> FinishingRuns();
// Each coder in every mode: INTRA and INTER, or two rounds.
std::vector<mojette::CoderRequest> FinishingRunsInEveryMode();
// The program's command line of a request, on `image`.
std::vector<std::string> ProgramArguments(const mojette::CoderRequest& request, const std::string& image);
std::vector<std::string> CoderNames();

}  // namespace testing_support
