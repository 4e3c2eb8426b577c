#pragma once
// The multi-round encoders ctxrounds and ctxrounds2: each round codes every
// projection but the last with the context coder, and the last projection's
// codes, folded to grey levels, become the next round's image; the final
// round codes the last projection as well. Neither program decodes; their
// coded files (codec/rounds_file.hpp) do, from the values each round keeps
// (context/rounds_stream.hpp).
#include "report/outputs.hpp"
#include "vocabulary/coder_entry.hpp"

namespace rounds {

// The most rounds a run takes: after a few rounds the image stops shrinking,
// and every further round would code the same size again.
inline constexpr int kMaxRounds = 20;

// The size of a round's image, P >= Q.
struct ImageSize {
    int P = 0, Q = 0;
};

// The image that a round makes from a P by Q image with N projections: the
// last projection's raster, p_{N-1} wide and Q + N - 1 high, turned on its
// side (`turned`) unless it is already wider than high.
ImageSize NextImageSize(ImageSize size, int N, bool* turned);

// Refuses, with one "ERROR: ..." line, a run whose later rounds would need
// more than the buffers of the first: a larger image or larger slots.
void CheckLaterRoundsFit(ImageSize first, int N, int rounds);

// The runs for P Q N ROUNDS on `source`, checked as the programs check them.
mojette::CoderResult CodeCtxrounds(int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                                   const Outputs& out);
mojette::CoderResult CodeCtxrounds2(int P, int Q, int N, int rounds, const mojette::ImageSource& source,
                                    const Outputs& out);

// The registry's entries of the two programs.
mojette::CoderEntry CtxroundsEntry();
mojette::CoderEntry Ctxrounds2Entry();

}  // namespace rounds
