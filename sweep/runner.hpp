#pragma once
// The runner: the runs of a plan on a pool of threads, each run on one thread
// with the coder call it is given, every finished run appended to
// results.csv at once; then the tables in run order, meta.json and summary.md.
#include <cstdio>
#include <functional>

#include "coders/coder_call.hpp"
#include "sweep/options.hpp"

namespace sweep {

// The coder call of every run: mojette::RunCoder, or a stand-in in tests.
// Called once a run, never inside a run's loops.
using CoderCall =
    std::function<mojette::CoderResult(const mojette::CoderRequest&, const mojette::ImageView&, const Outputs&)>;

// Exit status 0 after a finished sweep, 130 after an interruption (the
// finished runs kept, --resume goes on), or FatalError on a folder or
// command it cannot take. The summary goes to `summary` (stdout for the
// program), progress to `progress` (nullptr for none).
int RunSweep(const CommandLine& line, const CoderCall& call, std::FILE* summary, std::FILE* progress);

// Joins shard folders into options.out; FatalError on a missing, repeated or
// unfinished shard, shards of different sweeps, or a run missing or repeated.
int RunMerge(const CommandLine& line, std::FILE* summary);

// Asks a running sweep to stop after the runs it is doing (SIGINT, SIGTERM).
void RequestStop();

// The whole program: arguments, sweep or merge, messages on stderr, status.
int SweepMain(int argc, const char* const* argv, const CoderCall& call);

}  // namespace sweep
