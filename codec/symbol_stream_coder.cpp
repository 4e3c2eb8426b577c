#include "codec/symbol_stream_coder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "codec/octave_code.hpp"
#include "codec/range_coder.hpp"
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
constexpr long kIntsPerBlock = 1 << 16;
static_assert(kListBracket == kLargestValueInt + 1 && kEscapeValue == kListBracket + 1 &&
              kProjectionEnd == kEscapeValue + 1 && kLargestStreamInt == kProjectionEnd);

// A value's octave is about its activity class less 3 and reserved ints are
// rare: tables that start there save each context the first few values.
IntModel StartingModel(int activity) {
    std::array<std::uint32_t, kSymbols> weights{};
    for (int s = 0; s < kValueSymbols; ++s)
        weights[s] = 1u + (256u >> std::min(2 * std::abs(OctaveOfSymbol(s) - (activity - 3)), 9));
    for (int s = kValueSymbols; s < kSymbols; ++s) weights[s] = 1;
    return IntModel(weights);
}

// The section's kind without its round, first or later: apart, the rounds
// learnt no better.
constexpr int kKindClasses = 3;
int KindClass(int kind) { return kind == kListKind ? 2 : kind / 2; }

struct Models {
    IntModel token[kKindClasses][kEscapeClasses][kActivities];

    Models() {
        for (auto& byKind : token)
            for (auto& byEscapes : byKind)
                for (int a = 0; a < kActivities; ++a) byEscapes[a] = StartingModel(a);
    }
};

IntModel& TokenModel(Models& m, const Tracker& t) {
    return m.token[KindClass(t.kind())][t.escapeClass()][t.activity()];
}

}  // namespace

long MostSymbolIntsIn(std::size_t bytes) { return MostIntsOfBytes(bytes, kMinBitsPerSymbolInt); }

std::uint64_t MostSymbolBytesFor(std::uint64_t ints) { return MostBytesOfInts(ints, kMostBytesPerInt); }

std::vector<std::uint8_t> EncodeSymbolInts(const int* ints, long count, const StreamLayout& layout) {
    std::vector<std::uint8_t> bytes;
    RangeEncoder coder(bytes);
    const auto models = std::make_unique<Models>();
    Tracker tracker(layout);
    for (long start = 0; start < count; start += kIntsPerBlock) {
        const long end = std::min(count, start + kIntsPerBlock);
        tracker.makeRoom(end - start);
        // Room for the block's worst case before its loop, which then never
        // grows the bytes.
        const std::size_t needed = bytes.size() + static_cast<std::size_t>(end - start) * kMostBytesPerInt + 8;
        if (bytes.capacity() < needed) bytes.reserve(std::max(needed, 2 * bytes.capacity()));
        for (long n = start; n < end; ++n) {
            const int x = ints[n];
            if (x < 0 || x > kLargestStreamInt) [[unlikely]]
                Fatal("ERROR: the coded stream holds %d at position %ld, outside its alphabet 0 to %d.\n", x, n,
                      kLargestStreamInt);
            IntModel& model = TokenModel(*models, tracker);
            if (x > kLargestValueInt) {
                coder.encode(model, kValueSymbols + (x - kListBracket));
            } else {
                const unsigned u = static_cast<unsigned>(x) + 1u;
                const int b = std::bit_width(u) - 1;
                coder.encode(model, OctaveSymbol(u, b));
                EncodeBelowSymbol(coder, u, b);
            }
            tracker.take(x);
        }
    }
    bytes.reserve(bytes.size() + 8);
    coder.finish();
    return bytes;
}

std::vector<int> DecodeSymbolInts(const std::uint8_t* bytes, std::size_t size, long count,
                                  const StreamLayout& layout) {
    // The ints are had block by block as they are decoded, not as the header
    // declares them: bytes that end early cost only what they held.
    std::vector<int> ints;
    RangeDecoder coder(bytes, size);
    const auto models = std::make_unique<Models>();
    Tracker tracker(layout);
    for (long start = 0; start < count; start += kIntsPerBlock) {
        const long end = std::min(count, start + kIntsPerBlock);
        tracker.makeRoom(end - start);
        ints.resize(static_cast<std::size_t>(end));
        for (long n = start; n < end; ++n) {
            const int symbol = coder.decode(TokenModel(*models, tracker));
            int x = kListBracket + (symbol - kValueSymbols);
            if (symbol < kValueSymbols) {
                x = static_cast<int>(DecodeFromSymbol(coder, symbol)) - 1;
                if (x > kLargestValueInt) [[unlikely]]
                    Fatal("ERROR: the coded data are damaged: int %ld decodes to the value %d, beyond %d.\n", n + 1,
                          x, kLargestValueInt);
            }
            ints[n] = x;
            tracker.take(x);
            CheckNotOverrun(coder, n + 1, count);
        }
    }
    CheckConsumedExactly(coder, size, count);
    return ints;
}

}  // namespace codec
