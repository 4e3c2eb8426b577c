#pragma once
// The adaptive coding of a coder's residuals, ints of any value, each under a
// context its caller chooses from what a decoder knows before it (for
// instance an activity class of the neighbours already decoded):
//
//   std::vector<std::uint8_t> bytes;
//   codec::ResidualEncoder out(bytes, contexts);
//   for (...) out.put(residual, context);
//   out.finish();
//   codec::ResidualDecoder in(bytes.data(), bytes.size(), contexts);
//   for (...) residual = in.get(context);
//
// A residual r is folded to z = 2r (r >= 0) or -2r - 1 (r < 0) and
// u = z + 1 is coded as one symbol of an adaptive model of the context, its
// octave b = bit_width(u) - 1 and the bit below its leading 1
// (codec/octave_code.hpp; octaves 0 to 10, that is |r| below 1024), then
// the bits below at equal chances. A last symbol escapes the octaves 11 to
// 32: b - 11 in 5 bits, then every bit below u's leading 1, all at equal
// chances. A context outside 0 .. contexts - 1 is taken as the last one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/octave_code.hpp"
#include "codec/range_coder.hpp"

namespace codec {

inline constexpr int kResidualOctaves = 11;  // named by a symbol; the rest escape
inline constexpr int kResidualSymbols = OctaveSymbols(kResidualOctaves) + 1;
// A residual costs at most 12 bits of symbol, 5 of escaped octave and 32
// below u's leading 1: a caller whose loop must not grow its bytes reserves
// this many a residual beforehand.
inline constexpr std::size_t kMostResidualBytes = 8;

class ResidualModels {
public:
    explicit ResidualModels(int contexts);

    SymbolModel<kResidualSymbols>& of(unsigned context) { return models_[clamp(context)]; }

private:
    unsigned clamp(unsigned context) const { return std::min(context, last_); }

    unsigned last_;
    std::vector<SymbolModel<kResidualSymbols>> models_;
};

class ResidualEncoder {
public:
    // `contexts` >= 1; the bytes go to the end of `out`.
    ResidualEncoder(std::vector<std::uint8_t>& out, int contexts);

    void put(int residual, int context);
    // Writes out what is left; the encoder is done afterwards.
    void finish() { coder_.finish(); }

private:
    RangeEncoder coder_;
    ResidualModels models_;
};

class ResidualDecoder {
public:
    ResidualDecoder(const std::uint8_t* bytes, std::size_t size, int contexts);

    // FatalError on an octave beyond 32 bits, which only damaged bytes hold.
    int get(int context);
    // As RangeDecoder's: a whole stream has been read exactly to its end.
    bool overran() const { return coder_.overran(); }
    bool consumedExactly() const { return coder_.consumedExactly(); }

private:
    RangeDecoder coder_;
    ResidualModels models_;
};

}  // namespace codec
