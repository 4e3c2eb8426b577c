#pragma once
// Inverse Mojette projection for direction sets whose q are all 1.
#include <atomic>

#include "lib/line_sink.hpp"
#include "lib/mojette/projection.hpp"

// Rebuilds the P by Q image `image` from the N projections in `projections`
// (slot i from index i*maxBins, bin of pixel (x, y) at y*p_i + x past the
// origin). Resets every record's origin to slot i + |minOffset_i|, prints the
// Katz criterion line, then takes every reachable pixel from a bin in which it
// is the only pixel not yet known and subtracts it from all N projections.
// After a complete reconstruction every bin is 0. Pixels that cannot be
// reached (an insufficient set) keep their previous value. Returns N + Q.
//
// The records must describe a P by Q image with q = 1 and the buffer hold
// N*maxBins ints; a record whose pixels would fall outside its slot is refused
// with a fatal error.
int InvMojetteProjectConstQ(int* image, int* projections, int N, long maxBins, ProjParam* proj, int P, int Q,
                            const LineSink& lines = LineSink::Console());

// The pixels, as indices y*P + x, in the order InvMojetteProjectConstQ takes
// them from projections of a P by Q image along the N directions of `proj`
// (MojetteProjectionPARAM's records, q = 1, slots of MaxBins bins): what a
// coder that codes each pixel as the inverse reaches it follows. Writes
// the reachable pixels to `order` (room for P*Q) and returns their count,
// P*Q for a set that rebuilds the image. `published`, when given, receives
// (release) the count of pixels written so far now and then, and the whole
// count at the end, for a reader on another thread.
long PeelOrder(int* order, int N, const ProjParam* proj, int P, int Q, std::atomic<long>* published = nullptr);
