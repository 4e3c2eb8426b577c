#pragma once
// What the call needs of a coder, and what a coder is asked for: the shared
// words between the registry above and the coders below it.
#include "report/outputs.hpp"
#include "report/program_main.hpp"
#include "vocabulary/coder_list.hpp"
#include "vocabulary/coder_result.hpp"
#include "vocabulary/file_coder.hpp"
#include "vocabulary/image_source.hpp"

namespace mojette {

struct CoderRequest {
    Coder coder = Coder::gapcode;
    int P = 0, Q = 0, N = 0;
    int modeOrRounds = 0;  // 0 INTRA, 1 INTER; or the number of rounds
    int threads = 0;       // threads of the shift searches: 0 for every core (MOJETTE_THREADS limits them)
};

// One coder as the registry holds it.
struct CoderEntry {
    const char* name;
    const ProgramHelp* help;  // its program's --help
    bool takesRounds;         // a number of rounds, or a compression type 0 INTRA / 1 INTER
    // The run in process (request.coder is not read).
    CoderResult (*run)(const CoderRequest& request, const ImageSource& source, const Outputs& outputs);
    // The program: exit status 0 after a finished run, 1 after an error.
    int (*main)(int argc, char** argv);
    // Its coded file's run, for a single-pass coder whose rules decode; none otherwise.
    const FileCoder* file = nullptr;
};

}  // namespace mojette
