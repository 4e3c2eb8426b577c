/*
 * Turns the registry's list of coders into requests, argument lists and names that tests can loop
 * over, in the order the registry gives. Run fills in the shared image geometry, and its callers
 * pick the last field, which is a round count for coders where TakesRounds holds and a mode for
 * the others.
 */
#include "tests/support/coder_table.hpp"

namespace testing_support {

namespace {
mojette::CoderRequest Run(mojette::Coder coder, int modeOrRounds) {
    return {coder, kEveryCoderP, kEveryCoderQ, kEveryCoderN, modeOrRounds};
}
}  // namespace

std::vector<mojette::CoderRequest> FinishingRuns() {
    std::vector<mojette::CoderRequest> runs;
    for (mojette::Coder c : mojette::AllCoders())
        runs.push_back(Run(c, mojette::TakesRounds(c) ? kEveryCoderRounds : 1));
    return runs;
}

std::vector<mojette::CoderRequest> FinishingRunsInEveryMode() {
    std::vector<mojette::CoderRequest> runs;
    for (mojette::Coder c : mojette::AllCoders()) {
        if (mojette::TakesRounds(c)) {
            runs.push_back(Run(c, kEveryCoderRounds));
        } else {
            runs.push_back(Run(c, 0));
            runs.push_back(Run(c, 1));
        }
    }
    return runs;
}

std::vector<std::string> ProgramArguments(const mojette::CoderRequest& r, const std::string& image) {
    // The program reads these by position, so the image stands between Q and N.
    return {std::to_string(r.P), std::to_string(r.Q), image, std::to_string(r.N), std::to_string(r.modeOrRounds)};
}

std::vector<std::string> CoderNames() {
    std::vector<std::string> names;
    for (mojette::Coder c : mojette::AllCoders()) names.push_back(mojette::CoderName(c));
    return names;
}

}  // namespace testing_support
