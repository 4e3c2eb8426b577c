#pragma once
// ctxcodec: codes an image over 1 to 20 rounds with the context coder, one
// coded stream for all rounds, then decodes the rounds from the last to the
// first and rebuilds every round's image, writing each under ./output/.
#include <vector>

#include "context/round_driver.hpp"
#include "report/outputs.hpp"
#include "vocabulary/coder_result.hpp"
#include "vocabulary/image_source.hpp"

namespace ctxcodec {

inline constexpr int kMaxRounds = rounds::kMaxRounds;

// The sizes and slot strides of every round of a run, known before it starts.
struct RoundPlan {
    std::vector<rounds::ImageSize> sizes;  // sizes[r]: round r's image (entry 0 the input, on its side if portrait)
    std::vector<long> strides;             // slot stride of round r, the same for its coding and its decoding
    long largestStride = 0;
};

// Plans `rounds` rounds of N projections from a P by Q image (P >= Q). A slot
// stride is the first round's largest projection, or the round's own where
// that is larger. Refuses, with one "ERROR: ..." line, a round whose image
// would not fit the first round's image buffer.
RoundPlan PlanRounds(int P, int Q, int N, int rounds);

// What a finished run leaves to check.
struct RoundTrip {
    rounds::ImageSize size;    // round 0's image, after the initial transposition
    std::vector<int> pre;      // the input rebuilt from its own projections
    std::vector<int> rebuilt;  // round 0's image as the decoder rebuilt it
    long remaining = 0;        // ints of coded data left after the last decoding
};

// The whole run for the command line P Q image N rounds, on the console
// and under ./output/; when `trip` is given it receives what the run rebuilt.
void RunCodec(int argc, char** argv, RoundTrip* trip = nullptr);

// The same run for P Q N ROUNDS on `source`, through `out`.
mojette::CoderResult CodeRoundTrip(int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                                   const Outputs& out, RoundTrip* trip = nullptr);

// The program: exit status 0 after a finished run, 1 after an error.
int Main(int argc, char** argv);

// The registry's entry of ctxcodec.
mojette::CoderEntry Entry();

}  // namespace ctxcodec
