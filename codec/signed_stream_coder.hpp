#pragma once
// The coding of ctxcodec's coded stream in format version 3. Every int is
// one symbol of the alphabet of version 2 (codec/symbol_stream_coder.hpp:
// the octave of u = value + 1 and the bit below its leading 1, or one of the
// three reserved ints) under an adaptive model chosen by the octave of a
// weighted sum of the values around it (codec/stream_tracker.hpp): W, WW,
// N, NW and NE in its raster, C, CE and CS in the projection before, with
// the weights by which those values' sizes predict the next one's.
//
// Then, where version 2 leaves all of a value's lower bits at equal chances,
// the last of them, for a value of octave 2 or more, goes under a model of
// its octave and of the signs of W and N: u's last bit is the sign of the
// prediction's error (the values are folded errors: odd above the
// prediction, even below), and neighbouring errors lean the same way where
// a prediction is biased. Modelling the next bit as well saved 0.2 % more
// for a quarter more time an int.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/stream_layout.hpp"

namespace codec {

// Every int codes one symbol of a 22-symbol model as in version 2, so an
// int costs at least kMinBitsPerSymbolInt and MostSymbolIntsIn bounds the
// ints of version 3's coded bytes too.

// The most coded bytes that `ints` ints take in version 3: twice the
// encoder's worst case of every int at its dearest, and 16 bytes.
std::uint64_t MostSignedBytesFor(std::uint64_t ints);

// Codes `count` ints; each must lie in 0 .. kLargestStreamInt (FatalError
// otherwise).
std::vector<std::uint8_t> EncodeSignedInts(const int* ints, long count, const StreamLayout& layout);

// Decodes `count` ints from `size` bytes. FatalError when the bytes end
// before the ints do, hold more than they need, or decode to an int outside
// the alphabet.
std::vector<int> DecodeSignedInts(const std::uint8_t* bytes, std::size_t size, long count,
                                  const StreamLayout& layout);

}  // namespace codec
