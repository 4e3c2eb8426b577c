#pragma once
// What the runner's tests share: a stand-in coder whose figures follow from
// its request, the runner called on a command line, and the tables it wrote.
#include <atomic>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "parallel/threads.hpp"
#include "sweep/csv.hpp"
#include "sweep/options.hpp"
#include "sweep/rows.hpp"
#include "sweep/runner.hpp"

namespace sweep_test {

// Refuses INTER runs with N = 3 as a coder refuses runs outside its limits;
// asks the sweep to stop after `stopAfter` runs when that is positive;
// keeps the most threads a run was given in `mostThreads`.
struct FakeCoder {
    std::atomic<int>* calls = nullptr;
    int stopAfter = 0;
    std::atomic<int>* mostThreads = nullptr;

    mojette::CoderResult operator()(const mojette::CoderRequest& r, const mojette::ImageView& image,
                                    const Outputs&) const {
        const int call = calls ? ++*calls : 0;
        if (stopAfter > 0 && call == stopAfter) sweep::RequestStop();
        if (r.threads < 1 || r.threads > parallel::DefaultThreadCount())
            Fatal("ERROR: a run was given %d threads.\n", r.threads);
        if (mostThreads) {
            int most = *mostThreads;
            while (r.threads > most && !mostThreads->compare_exchange_weak(most, r.threads)) {
            }
        }
        if (!mojette::TakesRounds(r.coder) && r.modeOrRounds == 1 && r.N == 3)
            Fatal("ERROR: the fake coder, INTER with N = 3, is refused.\n");
        mojette::CoderResult result;
        result.pixels = static_cast<long>(r.P) * r.Q;
        result.bins = result.pixels + 100L * r.N + r.modeOrRounds;
        result.imageBits = 8.0 * result.pixels;
        long sum = 0;
        for (long i = 0; i < result.pixels; ++i) sum += image.pixels[i];
        result.codedBits = static_cast<double>(sum % 1000) + 10.0 * r.N + static_cast<int>(r.coder);
        result.setRatios();
        result.checksRebuild = r.coder == mojette::Coder::ctxcodec;
        result.rebuilt = true;
        return result;
    }
};

// The runner on `args` (the words after the program name).
inline int Sweep(const std::vector<std::string>& args, const sweep::CoderCall& call) {
    std::vector<const char*> argv{"mojette-sweep"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    const sweep::CommandLine line = sweep::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (line.command == sweep::Command::merge) return sweep::RunMerge(line, nullptr);
    return sweep::RunSweep(line, call, nullptr, nullptr);
}

// The rows of a table with the seconds column blanked, which alone may differ between runs.
inline std::vector<sweep::Record> WithoutSeconds(std::vector<sweep::Record> rows) {
    for (sweep::Record& r : rows)
        if (r.size() == sweep::kResultColumns) r[sweep::kSeconds].clear();
    return rows;
}

}  // namespace sweep_test
