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
// u = z + 1 is coded by its octave b = bit_width(u) - 1, one symbol of an
// adaptive model of the context (octaves 0 to 14; a 15th symbol escapes to
// b = 15 .. 32 in 5 bits at equal chances), then by the bits below its
// leading 1 (codec/mantissa_coder.hpp), the two highest under the context's
// model for that octave. A context outside 0 .. contexts - 1 is taken as the
// last one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/mantissa_coder.hpp"
#include "codec/range_coder.hpp"

namespace codec {

inline constexpr int kResidualOctaves = 15;  // coded as a symbol each; the rest escape

class ResidualModels {
public:
    explicit ResidualModels(int contexts);

    SymbolModel<kResidualOctaves + 1>& octave(unsigned context) { return octaves_[clamp(context)]; }
    MantissaModel& mantissa(unsigned context, int b) {
        return mantissas_[clamp(context) * kResidualOctaves + static_cast<unsigned>(std::min(b, kResidualOctaves - 1))];
    }

private:
    unsigned clamp(unsigned context) const { return std::min(context, last_); }

    unsigned last_;
    std::vector<SymbolModel<kResidualOctaves + 1>> octaves_;
    std::vector<MantissaModel> mantissas_;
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
