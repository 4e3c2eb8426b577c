/*
 * Turns the ints of the coded stream into range-coded bytes and back, one model symbol for each
 * int, followed for larger values by bits at equal chances. The block helpers hand each lambda a
 * tracker, whose state picks the model. Decoding works only if it picks the same model for an int
 * as encoding did, so both sides go through TokenModel and begin with freshly built tables.
 */
#include "codec/symbol_stream_coder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "codec/octave_code.hpp"
#include "codec/range_coder.hpp"
#include "codec/stream_blocks.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_tracker.hpp"
#include "context/coded_stream.hpp"
#include "lib/fatal.hpp"

namespace codec {

namespace {

constexpr int kOctaves = 10;  // u = value + 1 = 1 .. 999: b = 0 .. 9
constexpr int kValueSymbols = OctaveSymbols(kOctaves);
constexpr int kSymbols = kValueSymbols + 3;  // then 999, 1000, 1001
using IntModel = SymbolModel<kSymbols>;
// A symbol costs at most log2(2^15 / 21) < 11 bits and the bits at equal
// chances 8: 3 bytes, and 2 more for the splits' truncation.
constexpr std::size_t kMostBytesPerInt = 5;
// The reserved ints follow the values without a gap, so one subtraction maps them to symbols: 1000
// becomes 19 + 1 = 20.
static_assert(kListBracket == kLargestValueInt + 1 && kEscapeValue == kListBracket + 1 &&
              kProjectionEnd == kEscapeValue + 1 && kLargestStreamInt == kProjectionEnd);

// A value's octave is about its activity class less 3 and reserved ints are
// rare: tables that start there save each context the first few values.
IntModel StartingModel(int activity) { return IntModel(OctaveWeightsAbout<kOctaves, 3>(activity - 3)); }

struct Models {
    IntModel token[kKindClasses][kEscapeClasses][kActivities];

    Models() {
        for (auto& byKind : token)
            for (auto& byEscapes : byKind)
                for (int a = 0; a < kActivities; ++a) byEscapes[a] = StartingModel(a);
    }
};

// The tracker must not have taken the coming int yet, since the decoder cannot know it at this
// point.
IntModel& TokenModel(Models& m, const Tracker& t) {
    return m.token[t.kindClass()][t.escapeClass()][t.activity()];
}

}  // namespace

long MostSymbolIntsIn(std::size_t bytes) { return MostIntsOfBytes(bytes, kMinBitsPerSymbolInt); }

std::uint64_t MostSymbolBytesFor(std::uint64_t ints) { return MostBytesOfInts(ints, kMostBytesPerInt); }

std::vector<std::uint8_t> EncodeSymbolInts(const int* ints, long count, const StreamLayout& layout) {
    const auto models = std::make_unique<Models>();
    return EncodeByBlocks(ints, count, layout, kMostBytesPerInt, [&](RangeEncoder& coder, const Tracker& t, int x) {
        IntModel& model = TokenModel(*models, t);
        if (x > kLargestValueInt) {
            coder.encode(model, kValueSymbols + (x - kListBracket));
        } else {
            // Adding 1 gives even 0 a leading 1 bit. For x = 5, u = 6 (binary 110) and b = 2: the
            // symbol carries the leading 11, and one lower bit remains.
            const unsigned u = static_cast<unsigned>(x) + 1u;
            const int b = std::bit_width(u) - 1;
            coder.encode(model, OctaveSymbol(u, b));
            EncodeBelowSymbol(coder, u, b);
        }
    });
}

std::vector<int> DecodeSymbolInts(const std::uint8_t* bytes, std::size_t size, long count,
                                  const StreamLayout& layout) {
    const auto models = std::make_unique<Models>();
    return DecodeByBlocks(bytes, size, count, layout, [&](RangeDecoder& coder, const Tracker& t, long n) {
        const int symbol = coder.decode(TokenModel(*models, t));
        if (symbol >= kValueSymbols) return kListBracket + (symbol - kValueSymbols);
        // Octave 9 reaches u = 1023 while values stop at u = 999, so a decoded int can exceed 998
        // and has to be checked.
        return CheckedValueInt(static_cast<int>(DecodeFromSymbol(coder, symbol)) - 1, n);
    });
}

}  // namespace codec
