#pragma once
// The three buffers of every coding run: the image, the N + 1 projection
// slots and the slots of the coded values. The single-pass, multi-round and
// round-trip drivers all have them from here.
#include <vector>

namespace single {

struct RunBuffers {
    std::vector<int> image, projections, encoded;
};

// Zero-filled buffer of `count` ints; `message` when it cannot be had.
std::vector<int> AllocateCells(long count, const char* message);

// All three, zero-filled, each refused with its own "ERROR: ..." line when it
// cannot be had. A count of 0 leaves that buffer as it is.
void AllocateRunBuffers(RunBuffers& buffers, long imageCells, long projectionCells, long encodedCells);

}  // namespace single
