#pragma once
// The context coder: the bins of N Mojette projections (directions (p_i, 1),
// p_{i+1} = p_i + 1) turned into small non-negative codes. Projections 0 ..
// N-2 are predicted from the next projection, the last one by itself with
// CALIC. Every routine reads slot i of `projections` (slots maxBins ints
// apart, N + 1 slots, the last one spare) as `rows` rows of p_i bins, cut at
// the end of its slot (the last projection's at the end of the spare slot),
// and reports its line through `out`; `counts`, when given, receives its counts.
#include <vector>

#include "lib/mojette/projection.hpp"
#include "report/outputs.hpp"
#include "single/raster.hpp"
#include "single/rule_inverse.hpp"
#include "vocabulary/context_counts.hpp"

namespace context {

// Where a stream coder's round goes: the coded stream from `position` on,
// and with `nextImage` the last projection's codes as the next round's image
// into `image` (at least p_{N-1} * rows cells) instead of the stream.
struct StreamRound {
    std::vector<int>& stream;
    long position;
    bool nextImage;
    int* image;
    long imageCells;
    // The round prints and writes nothing: its last projection may be coded
    // on a thread of its own beside the others (their lines would interleave).
    bool silent = false;
};

// ctxcodec's and ctxrounds' coders on a run's projection buffer (only read),
// as the two inter_CONTEXT_prediction below.
long CodecStreamRound(const single::ProjectionBuffer& projections, const StreamRound& round, const Outputs& out,
                      ContextCounts* counts = nullptr);
long RoundsStreamRound(const single::ProjectionBuffer& projections, const StreamRound& round, const Outputs& out,
                       ContextCounts* counts = nullptr);

}  // namespace context

namespace ctxcodec {
// The coder that ctxcodec's decoder inverts. Writes the round's values into
// `stream` from `position` on, growing the vector as needed (layout in
// context/coded_stream.hpp), and returns the number of ints written.
// flag = 0: the last projection's values follow projection N - 2's 1001.
// flag != 0: the last projection's codes become the next image instead: 256
// is taken off a code, and its (column, row) recorded, while it is above 255;
// the codes are folded to grey levels 0 .. 255 in `image` (p_{N-1} wide, rows
// high, so imageCells must be at least p_{N-1} * rows) and written to
// "2nd-last-proj.pgm"; the stream gets 1001 alone, or the list in
// 999 brackets. The projections are only read.
long inter_CONTEXT_prediction(int* image, long imageCells, std::vector<int>& stream, long position,
                              const int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              int flag, const Outputs& out = Outputs::Standard(), ContextCounts* counts = nullptr);
}  // namespace ctxcodec

namespace ctxrounds {
// As ctxcodec's coder without the markers: no 1001 after the projections, the
// list neither bracketed nor printed, a single escape before a value and a
// single 256 taken off a code of the next image.
long inter_CONTEXT_prediction(int* image, long imageCells, std::vector<int>& stream, long position,
                              const int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              int flag, const Outputs& out = Outputs::Standard(), ContextCounts* counts = nullptr);
}  // namespace ctxrounds

namespace ctxcode {
// Codes the projections in place; prints "there are %d outliers > 255".
void inter_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              const Outputs& out = Outputs::Standard(), ContextCounts* counts = nullptr);
// The decoder of both ctxcode predictors' codes, for its coded file.
single::RuleInverse CONTEXT_inverse();
}  // namespace ctxcode

namespace ctxrounds2 {
// Codes the projections in place with the bounded mapping; codes above 255
// lose 256 once. The extra data (one 1000 per reduced code of projections
// 0 .. N-2, then the last projection's list) goes to `extraData`, which holds
// exactly it afterwards; returns its length.
// `reduced`, when given, receives the buffer index of every code that lost
// 256, in order, projection by projection.
long inter_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              std::vector<int>& extraData, const Outputs& out = Outputs::Standard(),
                              ContextCounts* counts = nullptr, std::vector<long>* reduced = nullptr);

// Its coded file's pieces: the window cells the in-place rule reads that a
// decoder cannot rebuild (those of ctxcode INTER's file), from the buffer as
// projected; and the round rebuilt in `buffer`, whose bins hold the stored
// codes and whose cells past them the values the coder found there, told
// the buffer indices (sorted) of the codes that lost 256 and of the bins
// below 0 and above 255 N.
std::vector<int> ReadLeftovers(const single::ProjectionBuffer& projected);
long ReadLeftoverCount(const single::ProjectionBuffer& buffer);
void DecodeRound(const single::ProjectionBuffer& buffer, const std::vector<int>& leftovers,
                 const std::vector<long>& reduced, const std::vector<long>& below, const std::vector<long>& above);
}  // namespace ctxrounds2

// ctxcode INTRA: every projection coded in place by itself with CALIC, one
// context table for all of them; prints "there are %d outliers > 255".
void intra_CONTEXT_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins,
                              const Outputs& out = Outputs::Standard(), ContextCounts* counts = nullptr);
