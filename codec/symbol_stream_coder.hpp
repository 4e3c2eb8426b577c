#pragma once
// The coding of ctxcodec's coded stream in format version 2: every int is one
// symbol of an adaptive 22-symbol model under the contexts of
// codec/stream_tracker.hpp (for a value, the octave of u = value + 1 and the
// bit below its leading 1; or one of the three reserved ints), then, for a
// value, u's lower bits at equal chances (codec/octave_code.hpp). One
// modelled step of the range coder where the binary coder of version 1
// (codec/stream_coder.hpp) takes about ten.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/stream_layout.hpp"

namespace codec {

// Every int codes one symbol of a 22-symbol model, and no symbol of those
// costs less than about 0.0074 bits (codec/symbol_model.hpp): a count of
// ints that `bytes` coded bytes cannot hold is refused before anything is
// allocated for it.
inline constexpr double kMinBitsPerSymbolInt = 0.0072;
long MostSymbolIntsIn(std::size_t bytes);

// The most coded bytes that `ints` ints take in version 2: twice the
// encoder's worst case of every int at its dearest, and 16 bytes.
std::uint64_t MostSymbolBytesFor(std::uint64_t ints);

// Codes `count` ints; each must lie in 0 .. kLargestStreamInt (FatalError
// otherwise).
std::vector<std::uint8_t> EncodeSymbolInts(const int* ints, long count, const StreamLayout& layout);

// Decodes `count` ints from `size` bytes. FatalError when the bytes end
// before the ints do, hold more than they need, or decode to an int outside
// the alphabet.
std::vector<int> DecodeSymbolInts(const std::uint8_t* bytes, std::size_t size, long count,
                                  const StreamLayout& layout);

}  // namespace codec
