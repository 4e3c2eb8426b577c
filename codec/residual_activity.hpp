#pragma once
// What the coded files of the single-pass coders and of ctxrounds share
// about their residuals: the context of a residual (the activity of the two
// coded just before it in its raster), and the fold that lets a code with
// its sign folded in already go through the residual coder as itself.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace codec {

// The residual coder's contexts: the activity of the two residuals coded
// just before in the same projection (W and the cell a row up), by octave.
inline constexpr int kActivityContexts = 12;

// The activity context of the residual at index b of `slot`, a raster of
// row length n; a term before the slot's start is 0.
inline int ActivityContext(const int* slot, long b, int n) {
    const unsigned long w = b >= 1 ? static_cast<unsigned long>(std::labs(static_cast<long>(slot[b - 1]))) : 0;
    const unsigned long up = b >= n ? static_cast<unsigned long>(std::labs(static_cast<long>(slot[b - n]))) : 0;
    return std::min(static_cast<int>(std::bit_width(w + up)), kActivityContexts - 1);
}

// The residual coder folds a residual's sign into its code (2r, or -2r - 1);
// a mapped code has its sign folded in already, so it goes in unfolded and
// is coded as itself.
inline int Unfolded(int code) {
    const auto z = static_cast<std::uint32_t>(code);
    return static_cast<int>((z >> 1) ^ (0u - (z & 1u)));
}
inline int Folded(int residual) {
    const auto r = static_cast<std::uint32_t>(residual);
    return static_cast<int>((r << 1) ^ (residual < 0 ? 0xFFFFFFFFu : 0u));
}

}  // namespace codec
