#include <csignal>
#include <cstdio>

#include "lib/fatal.hpp"
#include "sweep/folder.hpp"
#include "sweep/runner.hpp"

namespace sweep {

namespace {

// The first signal lets the runs under way finish; a second one ends the
// process at once, as it would without the runner's handler.
extern "C" void OnSignal(int signal) {
    RequestStop();
    std::signal(signal, SIG_DFL);
}

}  // namespace

int SweepMain(int argc, const char* const* argv, const CoderCall& call) {
    try {
        const CommandLine line = ParseCommandLine(argc, argv);
        // A file size limit (ulimit -f) is then a failed write, which stops a sweep as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        switch (line.command) {
            case Command::help:
                std::printf("%s\n%s", kUsage, kHelp);
                return 0;
            case Command::version:
                std::printf("mojette-sweep (mojette suite) %s\n", SweepVersion());
                return 0;
            case Command::merge:
                return RunMerge(line, stdout);
            case Command::run:
                break;
        }
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        return RunSweep(line, call, stdout, stderr);
    } catch (const FatalError& e) {
        std::fputs(e.what(), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("ERROR: not enough memory\n", stderr);
    }
    return 1;
}

}  // namespace sweep
