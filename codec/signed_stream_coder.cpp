#include "codec/signed_stream_coder.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "codec/octave_code.hpp"
#include "codec/range_coder.hpp"
#include "codec/stream_blocks.hpp"
#include "codec/stream_tracker.hpp"
#include "context/coded_stream.hpp"

namespace codec {

namespace {

constexpr int kOctaves = 10;  // u = value + 1 = 1 .. 999: b = 0 .. 9
constexpr int kValueSymbols = OctaveSymbols(kOctaves);
constexpr int kReserved = 3;  // 999, 1000, 1001
constexpr int kSymbols = kValueSymbols + kReserved;
using IntModel = SymbolModel<kSymbols>;
// A symbol costs at most log2(2^15 / 8) = 12 bits, the sign at most
// log2(65536 / 256) = 8, the bits at equal chances 7: 4 bytes, and 2 more
// for the splits' truncation.
constexpr std::size_t kMostBytesPerInt = 6;
static_assert(kListBracket == kLargestValueInt + 1 && kEscapeValue == kListBracket + 1 &&
              kProjectionEnd == kEscapeValue + 1 && kLargestStreamInt == kProjectionEnd);

constexpr int kClasses = 18;                // octaves 0 .. 16 of the weighted sum, one for all above
constexpr int kSigns = 3;                   // no value, odd (above the prediction), even (below)
constexpr int kSignOctaves = kOctaves - 2;  // b = 2 .. 9

// The octave of the weighted sum: 0, 1, 2-3, 4-7, ... Half octaves
// measured 0.1 % smaller files on images of 512 x 512, but learnt too
// slowly on small ones, up to 4 % larger than octaves at 64 x 80.
int ActivityOctave(std::uint32_t a) { return std::min(static_cast<int>(std::bit_width(a)), kClasses - 1); }

int Sign(std::uint32_t value) { return value == 0 ? 0 : (value & 1u) ? 1 : 2; }

// The contexts of the next int.
struct Context {
    int kind, escapes, activity, signs;
};

inline Context ContextOf(const Tracker& t) {
    const Neighbours v = t.neighbours();
    // The weights of a least-squares fit of a value on its neighbours over
    // natural images: the projection before counts nearly as much as the
    // value's own raster.
    const std::uint32_t a = 4 * v.W + 3 * v.N + 2 * v.NW + 3 * v.NE + 2 * v.WW + 4 * v.C + 4 * v.CE + v.CS;
    return {t.kindClass(), t.escapeClass(), ActivityOctave(a), Sign(v.W) * kSigns + Sign(v.N)};
}

struct Models {
    IntModel token[kKindClasses][kEscapeClasses][kClasses];
    BitModel sign[kKindClasses][kSigns * kSigns][kSignOctaves];

    // A value's octave is about its class less 5 (the weights add up to 23),
    // and reserved ints are rare: tables that start there save each context
    // the first few values.
    Models() {
        for (auto& byKind : token)
            for (auto& byEscapes : byKind)
                for (int c = 0; c < kClasses; ++c)
                    byEscapes[c] = IntModel(OctaveWeightsAbout<kOctaves, kReserved>(std::max(0, c - 5)));
    }

    IntModel& tokenOf(const Context& c) { return token[c.kind][c.escapes][c.activity]; }
    BitModel& signOf(const Context& c, int b) { return sign[c.kind][c.signs][b - 2]; }
};

// One int x, the tracker standing before it.
void EncodeInt(RangeEncoder& coder, Models& m, const Tracker& t, int x) {
    const Context c = ContextOf(t);
    if (x > kLargestValueInt) {
        coder.encode(m.tokenOf(c), kValueSymbols + (x - kListBracket));
        return;
    }
    const unsigned u = static_cast<unsigned>(x) + 1u;
    const int b = std::bit_width(u) - 1;
    coder.encode(m.tokenOf(c), OctaveSymbol(u, b));
    if (b < 2) return;
    if (b > 2) EncodeLowBits(coder, u >> 1, b - 2);
    coder.encode(m.signOf(c, b), static_cast<int>(u & 1u));
}

// The int at position n (from 0), the tracker standing before it.
int DecodeInt(RangeDecoder& coder, Models& m, const Tracker& t, long n) {
    const Context c = ContextOf(t);
    const int symbol = coder.decode(m.tokenOf(c));
    if (symbol >= kValueSymbols) return kListBracket + (symbol - kValueSymbols);
    const int b = OctaveOfSymbol(symbol);
    if (b < 2) return symbol;  // u = 1, 2 or 3: the value is the symbol
    std::uint64_t u = 2u | static_cast<std::uint64_t>((symbol + 1) & 1);
    if (b > 2) u = DecodeLowBits(coder, u, b - 2);
    u = 2 * u + static_cast<std::uint64_t>(coder.decode(m.signOf(c, b)));
    return CheckedValueInt(static_cast<int>(u) - 1, n);
}

}  // namespace

std::uint64_t MostSignedBytesFor(std::uint64_t ints) { return MostBytesOfInts(ints, kMostBytesPerInt); }

std::vector<std::uint8_t> EncodeSignedInts(const int* ints, long count, const StreamLayout& layout) {
    const auto models = std::make_unique<Models>();
    return EncodeByBlocks(ints, count, layout, kMostBytesPerInt,
                          [&](RangeEncoder& coder, const Tracker& t, int x) { EncodeInt(coder, *models, t, x); });
}

std::vector<int> DecodeSignedInts(const std::uint8_t* bytes, std::size_t size, long count,
                                  const StreamLayout& layout) {
    const auto models = std::make_unique<Models>();
    return DecodeByBlocks(bytes, size, count, layout, [&](RangeDecoder& coder, const Tracker& t, long n) {
        return DecodeInt(coder, *models, t, n);
    });
}

}  // namespace codec
