#pragma once
// A positive int u as one symbol of an adaptive model and bits at equal
// chances: the symbol names u's octave b = bit_width(u) - 1 and, from
// octave 1 on, the bit below its leading 1 (octave 0 is u = 1, then two
// symbols an octave); the b - 1 bits below those two follow at equal
// chances. One step of the range coder's models an int: the decoder's
// steps each wait on the one before, so their count is its time, and one
// step with the second bit left unmodelled measured 1.7 times faster to
// decode than two, for 0.4 % more bytes on the sample image.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "codec/range_coder.hpp"

namespace codec {

// The symbols of octaves 0 .. octaves - 1.
inline constexpr int OctaveSymbols(int octaves) { return 1 + 2 * (octaves - 1); }

inline int OctaveSymbol(std::uint64_t u, int b) {
    return b == 0 ? 0 : 2 * b - 1 + static_cast<int>((u >> (b - 1)) & 1u);
}

inline int OctaveOfSymbol(int symbol) { return (symbol + 1) / 2; }

// Starting weights of a model whose values' octave is likely about
// `centre`, followed by `reserved` rare symbols of weight 1: a table that
// starts there saves a context the first few values.
template <int Octaves, int Reserved>
std::array<std::uint32_t, OctaveSymbols(Octaves) + Reserved> OctaveWeightsAbout(int centre) {
    std::array<std::uint32_t, OctaveSymbols(Octaves) + Reserved> weights{};
    for (int s = 0; s < OctaveSymbols(Octaves); ++s)
        weights[s] = 1u + (256u >> std::min(2 * std::abs(OctaveOfSymbol(s) - centre), 9));
    for (int s = OctaveSymbols(Octaves); s < OctaveSymbols(Octaves) + Reserved; ++s) weights[s] = 1;
    return weights;
}

// The `count` low bits of u at equal chances, the highest first.
inline void EncodeLowBits(RangeEncoder& coder, std::uint64_t u, int count) {
    do {
        const int k = std::min(count, 16);
        count -= k;
        coder.encodeBits(static_cast<std::uint32_t>(u >> count) & ((1u << k) - 1u), k);
    } while (count > 0);
}

// `start` followed by `count` bits decoded at equal chances.
inline std::uint64_t DecodeLowBits(RangeDecoder& coder, std::uint64_t start, int count) {
    do {
        const int k = std::min(count, 16);
        count -= k;
        start = (start << k) | coder.decodeBits(k);
    } while (count > 0);
    return start;
}

// The bits of u below the two that its symbol names.
inline void EncodeBelowSymbol(RangeEncoder& coder, std::uint64_t u, int b) {
    if (b >= 2) EncodeLowBits(coder, u, b - 1);
}

// u from its symbol (one of octave 0 .. 63) and the bits that follow.
inline std::uint64_t DecodeFromSymbol(RangeDecoder& coder, int symbol) {
    const int b = OctaveOfSymbol(symbol);
    if (b == 0) return 1;
    const std::uint64_t top = 2u | static_cast<std::uint64_t>((symbol + 1) & 1);
    return b == 1 ? top : DecodeLowBits(coder, top, b - 1);
}

}  // namespace codec
