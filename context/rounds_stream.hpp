#pragma once
// The multi-round coders' data as values in memory, for a caller that
// stores them (codec/rounds_file.hpp): ctxrounds' ints and the values a
// decoder needs of them, ctxrounds2's gathered codes and what they lose,
// and for each the decoder that rebuilds the image from those values.
//
// ctxrounds' stream cannot be read back alone: no marker closes a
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

// Refuses, with one "ERROR: ..." line, what the program (ctxrounds or
// ctxrounds2, whose limits are the same) refuses for a P by Q image (as
// given) and what a decoder cannot take: fewer than one round.
void CheckStreamArguments(int P, int Q, int N, int rounds, const char* coder = "ctxrounds");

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

namespace ctxrounds2 {

// One round of ctxrounds2 as its file holds it. The codes it gathers are
// not enough to decode (codec/FORMAT.md): a code of projections 0 .. N - 2
// that lost 256 leaves only a count; the in-place rule reads window rows
// the raster before leaves and the last raster's cells past its bins (in a
// later round the spare slot's stale data), none of them gathered. So the
// round carries them beside its codes. Places are buffer indices of the
// round's projection buffer (N + 1 slots of its stride), in order.
struct RoundValues {
    std::vector<int> codes;           // the stored codes of the bins: projections 0 .. N - 2 (and in the final round N - 1)
    std::vector<long> reduced;        // the codes that lost 256 (the last projection's too, in every round)
    ctxrounds::OutsideBins outside;   // the bins outside 0 .. 255 N
    std::vector<int> leftovers;       // the window cells the rule reads that a decoder cannot rebuild
    std::vector<int> tail;            // the last raster's cells past its bins, as the coder found them
};

// Codes a P by Q image (as given) as the program does, silently, and keeps
// each round's values; *estimateBits receives the program's figure.
std::vector<RoundValues> EncodeRounds(const int* pixels, int P, int Q, int N, int rounds, double* estimateBits);

// The driver's hooks: before a round is coded, a new entry of `rounds` with
// what the buffer holds as projected; after, the codes it gathers.
RoundValues& KeepProjected(const single::ProjectionBuffer& buffer, std::vector<RoundValues>& rounds);
void KeepCodes(const single::ProjectionBuffer& buffer, bool final, RoundValues& values);

// What a round's values hold, from its geometry alone.
struct RoundCounts {
    long codes = 0, leftovers = 0, tail = 0, slotCells = 0;
};
RoundCounts CountsOf(const ctxrounds::RoundGeometry& round, bool final);

// Rebuilds the image (P by Q as given); FatalError for values no coder wrote.
std::vector<int> DecodeRounds(const std::vector<RoundValues>& rounds, const std::vector<ctxrounds::RoundGeometry>& plan,
                              int P, int Q);

}  // namespace ctxrounds2
