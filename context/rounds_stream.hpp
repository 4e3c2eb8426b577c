#pragma once
// ctxrounds' coded stream as values in memory, for a caller that stores it:
// the program's ints, the values a decoder needs of them, and the decoder
// that rebuilds the image from those values.
//
// The stream itself cannot be read back alone: no marker closes a
// projection or a round, and a round's list of reduced codes has no count.
// The values carry what it lacks: each round's codes, projection by
// projection, and the places of the codes that lost 256 in the next image.
// Everything else follows from the size, N and the rounds.
#include <vector>

#include "single/raster.hpp"
#include "vocabulary/run_geometry.hpp"

namespace ctxrounds {

// The bins of a round outside 0 .. 255 N, which a later round's image,
// grey levels outside 0 to 255, can give: their places in the round's
// rasters, numbered as its codes are (RoundGeometry::codesAt(i) + the raster
// cell, the last projection's too), in order. The stream does not tell their
// side, which the bounded error mapping leaves out.
struct OutsideBins {
    std::vector<long> below, above;
};

struct EncodedStream {
    std::vector<int> ints;              // the coded stream of every round, as the program writes it
    std::vector<long> roundInts;        // the ints of each round, round 0 first
    std::vector<OutsideBins> outside;   // each round's, round 0 first
    bool transposed = false;            // the image was coded on its side (portrait, Q > P)
};

// Refuses, with one "ERROR: ..." line, what the program refuses for a P by Q
// image (as given) and what a decoder cannot take: fewer than one round.
void CheckStreamArguments(int P, int Q, int N, int rounds);

// Codes a P by Q image (as given) with N projections over `rounds` rounds
// as the program does, silently.
EncodedStream EncodeStream(const int* pixels, int P, int Q, int N, int rounds);

// Round r's geometry, as the program sets it: its image P >= Q, its
// directions and slot stride; and the raster cells each projection codes.
struct RoundGeometry {
    mojette::RunGeometry geometry;
    std::vector<long> cells;  // raster cells of projection i, in the coder's raster
    long codesAt(int i) const;  // where projection i's codes start among the round's codes
};
std::vector<RoundGeometry> PlanRounds(int P, int Q, int N, int rounds);

// One round as a decoder takes it: the codes (0 .. 255 N) of projections
// 0 .. N - 2 raster by raster, then, in the final round, the last
// projection's; in every other round the raster places (e p + f) of the last
// projection whose code lost 256 in the next image, in raster order.
struct RoundData {
    std::vector<int> codes;
    std::vector<long> reduced;
    OutsideBins outside;
};

// The bins of a round's buffer outside 0 .. 255 N, as the coder codes them.
OutsideBins ListOutsideBins(const single::ProjectionBuffer& buffer);

// The values of every round in the stream, round 0 first. FatalError when
// the stream does not hold the rounds of `plan`.
std::vector<RoundData> ReadStream(const EncodedStream& stream, const std::vector<RoundGeometry>& plan);

// The program's stream written again from the values: ReadStream's inverse.
std::vector<int> WriteStream(const std::vector<RoundData>& rounds, const std::vector<RoundGeometry>& plan);

// Rebuilds the image (P by Q as given) from the rounds' values: the final
// round's projections decoded, its image rebuilt by the inverse projection,
// whose grey levels, turned back into codes with their 256s, are the round
// before's last projection, and so on to round 0. FatalError for values no
// coder wrote (a code outside 0 .. 255 N, a reduced place outside the raster).
std::vector<int> DecodeRounds(const std::vector<RoundData>& rounds, const std::vector<RoundGeometry>& plan, int P,
                              int Q);

}  // namespace ctxrounds
