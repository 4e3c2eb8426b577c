/*
 * Turns each signed residual into one adaptive symbol plus equal-chance bits, and back. Every
 * symbol coded updates its context's model, so get() must follow the order and contexts of the
 * put() calls, or the two sides' models part. get() does not report reading past the end; its
 * caller asks overran().
 */
#include "codec/residual_coder.hpp"

#include <algorithm>
#include <bit>

#include "lib/fatal.hpp"

namespace codec {

namespace {

constexpr int kEscape = kResidualSymbols - 1;
constexpr int kEscapedOctaveBits = 5;  // b - kResidualOctaves, 0 .. 21
constexpr int kLargestResidualOctave = 32;  // u = z + 1 <= 2^32

}  // namespace

// A count below 1 still makes one model, so clamping has an entry to land on.
ResidualModels::ResidualModels(int contexts)
    : last_(static_cast<unsigned>(std::max(contexts, 1) - 1)),
      models_(last_ + 1) {}

ResidualEncoder::ResidualEncoder(std::vector<std::uint8_t>& out, int contexts) : coder_(out), models_(contexts) {}

void ResidualEncoder::put(int residual, int context) {
    const auto r = static_cast<std::uint32_t>(residual);
    // For example, -3 gives z = 5, u = 6 and octave 2.
    const std::uint32_t z = (r << 1) ^ (residual < 0 ? 0xFFFFFFFFu : 0u);
    // In 64 bits, because INT_MIN folds to 2^32 - 1 and adding 1 would wrap to 0.
    const std::uint64_t u = static_cast<std::uint64_t>(z) + 1u;
    const int b = std::bit_width(u) - 1;
    SymbolModel<kResidualSymbols>& model = models_.of(static_cast<unsigned>(context));
    if (b < kResidualOctaves) {
        coder_.encode(model, OctaveSymbol(u, b));
        EncodeBelowSymbol(coder_, u, b);
    } else {
        coder_.encode(model, kEscape);
        coder_.encodeBits(static_cast<std::uint32_t>(b - kResidualOctaves), kEscapedOctaveBits);
        EncodeLowBits(coder_, u, b);
    }
}

ResidualDecoder::ResidualDecoder(const std::uint8_t* bytes, std::size_t size, int contexts)
    : coder_(bytes, size), models_(contexts) {}

int ResidualDecoder::get(int context) {
    const int symbol = coder_.decode(models_.of(static_cast<unsigned>(context)));
    std::uint64_t u = 0;
    if (symbol != kEscape) {
        u = DecodeFromSymbol(coder_, symbol);
    } else {
        const int b = kResidualOctaves + static_cast<int>(coder_.decodeBits(kEscapedOctaveBits));
        // Five bits can name octaves up to 42.
        if (b > kLargestResidualOctave) [[unlikely]]
            Fatal("ERROR: the coded residuals are damaged: an octave of %d bits is beyond a 32-bit residual.\n", b);
        u = DecodeLowBits(coder_, 1, b);
    }
    // In octave 32 only u = 2^32 itself is a residual.
    if (u > (std::uint64_t{1} << 32)) [[unlikely]]
        Fatal("ERROR: the coded residuals are damaged: a residual is beyond 32 bits.\n");
    const auto z = static_cast<std::uint32_t>(u - 1u);
    const std::uint32_t r = (z >> 1) ^ (0u - (z & 1u));
    return static_cast<int>(r);
}

}  // namespace codec
