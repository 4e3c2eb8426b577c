#pragma once
// ctxcodec's context decoder: rebuilds one round's projections from the end
// of the coded stream written by ctxcodec::inter_CONTEXT_prediction.
#include "lib/mojette/projection.hpp"
#include "report/reporter.hpp"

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
