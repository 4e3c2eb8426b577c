#pragma once
// ctxcodec's context decoder: rebuilds one round's projections from the end
// of the coded stream written by ctxcodec::inter_CONTEXT_prediction.
#include <vector>

#include "lib/mojette/projection.hpp"
#include "report/reporter.hpp"
#include "single/raster.hpp"

// Decodes the round whose data end the first `length` ints of `stream` and
// returns the number of ints that precede that data (what is left for the
// earlier rounds).
//
// flag = 0: the final round; its last projection's codes close the stream.
// flag != 0: any other round; the caller has placed the next round's image,
// turned back to the raster layout (p_{N-1} wide, rows high), after the data,
// and the decoder turns its grey levels into the last projection's codes.
//
// Slots 0 .. N-1 of `projections` (N + 1 slots of maxBins ints, the stride
// the round was coded with) receive the decoded rasters, rows * p_i bins from
// each slot start, cut where the coder cut them (at the slot's end; the last
// raster runs into the spare slot). The projection buffer may hold anything
// beforehand. The stream is changed in place: the appended codes are
// converted and their list entries added back.
long inter_CONTEXT_reconstruction(int* projections, int* stream, long length, const ProjParam* params,
                                  int N, int rows, long maxBins, int flag,
                                  const Reporter& reporter = Reporter::Console());

namespace context {
// A raster cell whose bin lies outside 0 .. 255 N, below 0 or above: the
// bounded error mapping gives its code the sign of the prediction's half,
// so a decoder is told which side it is on.
struct OutsideCell {
    long cell;
    bool below;
};

// ctxrounds' coder run backwards on one projection of a round's buffer (slot
// stride and rows the round's): projection i < N - 1 from the next one,
// rebuilt before it, or the last projection by itself, each from `codes`, the
// codes of its raster cells in raster order (RasterOf(buffer, i, p_i).cells
// of them), and `outside`, its cells outside 0 .. 255 N in raster order. A
// code outside 0 .. 255 N of a cell inside is refused as damage.
void DecodeRoundsInterProjection(const single::ProjectionBuffer& buffer, int i, const int* codes,
                                 const std::vector<OutsideCell>& outside);
void DecodeRoundsLastProjection(const single::ProjectionBuffer& buffer, const int* codes,
                                const std::vector<OutsideCell>& outside);
}  // namespace context
