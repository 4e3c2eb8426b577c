#pragma once
// The runner's command line: `mojette-sweep [options] IMAGE|FOLDER ...` and
// `mojette-sweep merge DIR... --out DIR`.
#include <string>
#include <vector>

#include "coders/coder_call.hpp"
#include "sweep/plan.hpp"

namespace sweep {

struct Options {
    std::vector<std::string> inputs;  // images and folders, or the merged folders
    std::vector<mojette::Coder> coders;
    std::vector<int> modes, ns, rounds;
    int jobs = 0;  // 0: every CPU the process may use (parallel::UsableCores)
    std::string out = "./sweep/";
    bool files = false, previews = false, resume = false;
    bool force = false;  // replace the results of an earlier sweep in `out`
    int shard = 1, shards = 1;  // K of M
    BaselineSettings baselines;
};

enum class Command { run, merge, help, version };

struct CommandLine {
    Command command = Command::run;
    Options options;
    std::vector<std::string> arguments;  // as given, for meta.json
};

// Throws FatalError("ERROR: ...") on a command line it cannot take.
CommandLine ParseCommandLine(int argc, const char* const* argv);

extern const char kUsage[];
extern const char kHelp[];

}  // namespace sweep
