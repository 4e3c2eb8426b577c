#pragma once
// The bits of a positive int u below its leading 1, once its octave
// b = bit_width(u) - 1 is known: the two highest under an adaptive model the
// caller chooses (its context's for that octave), the rest at equal chances.
// Below a quarter octave the values of an octave are close to equally likely,
// so a model there would cost time for little.
#include <algorithm>
#include <cstdint>

#include "codec/range_coder.hpp"

namespace codec {

using MantissaModel = SymbolModel<4>;

// The most bits an octave of a 64-bit u holds below its leading 1.
inline constexpr int kLargestOctave = 63;

// The bits below the leading 1 that the model codes: two, or the one of
// octave 1.
inline int ModelledBits(int b) { return b < 2 ? b : 2; }

inline void EncodeMantissa(RangeEncoder& coder, MantissaModel& model, std::uint64_t u, int b) {
    if (b == 0) return;
    const int modelled = ModelledBits(b);
    int left = b - modelled;
    coder.encode(model, static_cast<int>(u >> left) & ((1 << modelled) - 1));
    // One step for the rest in every octave below 17, which is all the
    // stream's values and nearly all residuals.
    do {
        const int k = std::min(left, 16);
        left -= k;
        coder.encodeBits(static_cast<std::uint32_t>(u >> left) & ((1u << k) - 1u), k);
    } while (left > 0);
}

// u, with its leading 1 at bit b (0 <= b <= kLargestOctave).
inline std::uint64_t DecodeMantissa(RangeDecoder& coder, MantissaModel& model, int b) {
    if (b == 0) return 1;
    const int modelled = ModelledBits(b);
    // A damaged stream can decode 2 or 3 where one bit was coded: the value
    // stays in its octave all the same.
    const int top = coder.decode(model) & ((1 << modelled) - 1);
    std::uint64_t u = (std::uint64_t{1} << modelled) | static_cast<std::uint64_t>(top);
    int left = b - modelled;
    do {
        const int k = std::min(left, 16);
        left -= k;
        u = (u << k) | coder.decodeBits(k);
    } while (left > 0);
    return u;
}

}  // namespace codec
