#pragma once
// The range coding of ctxcodec's coded stream (its alphabet in
// context/coded_stream.hpp): every int of the stream is one symbol, coded as
// a few binary decisions under contexts that the decoder has already
// rebuilt:
//
//   kind       which section of the stream the int lies in (a projection coded
//              from the next one or the last projection, in the first round or
//              a later one, or the position list), found by following the
//              markers already read;
//   escapes    how many kEscapeValues came just before it (0, 1, 2 or more);
//   activity   the values (escapes added in) at W, WW, N, NW and NE of the
//              bin in its projection's raster, and C at the same row and
//              column of the projection before: 2W + 2N + NW + NE + WW + C,
//              quantised to octaves.
//
// One int: "is it a reserved value" (999, 1000, 1001); if so "is it 1000",
// else "is it 999"; if not, u = int + 1 (1 to 999) by its octave b (unary,
// b = 0 .. 9) and then its b lower bits, the two leading ones under the
// context and the rest by position.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/stream_layout.hpp"

namespace codec {

// The ints of the alphabet: 0 .. 998 as values, then the three reserved ones.
inline constexpr int kLargestStreamInt = 1001;

// A decision costs at least log2(65536 / 65281) bits (kMinProbability) and
// every int takes two decisions or more, so an int costs at least this many
// bits: a count of ints that `bytes` coded bytes cannot hold is refused
// before anything is allocated for it.
inline constexpr double kMinBitsPerInt = 0.0112;
long MostIntsIn(std::size_t bytes);

// The most coded bytes that `ints` ints take: the encoder's worst case of
// every decision at its dearest, with room to spare. A header that declares
// more is refused before they are read.
std::uint64_t MostBytesFor(std::uint64_t ints);

// The most ints that ctxcodec writes for an image of the layout: every
// raster cell of every projection of every round with the escapes of the
// largest code, the markers, and the longest position lists.
long MostIntsOf(const StreamLayout& layout);

// The fewest ints that ctxcodec writes for an image of the layout: every
// round codes projections 0 .. N - 2 in full, a value for each of their bins
// at least. A header that declares fewer is refused, so that the buffers of
// ctxcodec's decoder, as large as the projections, are paid for by ints
// that were really decoded.
long LeastIntsOf(const StreamLayout& layout);

// Codes `count` ints; each must lie in 0 .. kLargestStreamInt (FatalError
// otherwise).
std::vector<std::uint8_t> EncodeInts(const int* ints, long count, const StreamLayout& layout);

// Decodes `count` ints from `size` bytes. FatalError when the bytes end
// before the ints do or hold more than they need.
std::vector<int> DecodeInts(const std::uint8_t* bytes, std::size_t size, long count, const StreamLayout& layout);

}  // namespace codec
