#include "codec/stream_coder.hpp"

#include <algorithm>
#include <bit>
#include <memory>

#include "codec/range_coder.hpp"
#include "codec/stream_blocks.hpp"
#include "codec/stream_tracker.hpp"
#include "context/coded_stream.hpp"
#include "context/context_rules.hpp"
#include "lib/fatal.hpp"

namespace codec {

namespace {

constexpr int kOctaves = 10;  // u = 1 .. 999: b = 0 .. 9
// An int takes at most 19 decisions (1 + 9 octave + 9 lower bits), each at
// most log2(65536 / 256) = 8 bits: 19 bytes, and a byte more for the
// split's truncation.
constexpr std::size_t kMostBytesPerInt = 20;
static_assert(kListBracket == 999 && kEscapeValue == 1000 && kProjectionEnd == 1001 &&
              kLargestStreamInt == kProjectionEnd);

struct Models {
    BitModel reserved[kKinds][kEscapeClasses][kActivities];
    BitModel escape[kKinds][kEscapeClasses];
    BitModel bracket[kKinds][kEscapeClasses];
    // The values' models are shared by every kind: apart, they learnt too
    // slowly to pay for themselves.
    BitModel octave[kEscapeClasses][kActivities][kOctaves - 1];
    BitModel leading[kActivities][kOctaves][4];  // the two leading lower bits, as a tree 1, 2, 3
    BitModel lower[kOctaves][kOctaves];          // [b][bit position]

    // Starting points that save the first few values of each context: a
    // value's octave is about its activity class less 3, and reserved ints
    // are rare.
    Models() {
        for (auto& byEscapes : octave)
            for (int c = 0; c < kActivities; ++c)
                for (int j = 0; j < kOctaves - 1; ++j) {
                    const int d = j - (c - 3);
                    byEscapes[c][j].p = static_cast<std::uint16_t>(d < -1 ? 8192 : d > 1 ? 57344 : 32768);
                }
        for (auto& byKind : reserved)
            for (auto& byEscapes : byKind)
                for (BitModel& m : byEscapes) m.p = 62000;
    }
};

struct EncodeSide {
    RangeEncoder& coder;
    int bit(BitModel& model, int bit) {
        coder.encode(model, bit);
        return bit;
    }
};

struct DecodeSide {
    RangeDecoder& coder;
    int bit(BitModel& model, int) { return coder.decode(model); }
};

// One int, the same walk on both sides: the encoder passes the int and
// gets it back; the decoder passes anything and gets the int decoded.
template <class Side>
int CodeInt(Side& side, Models& m, const Tracker& t, int x) {
    const int k = t.kind();
    const int e = t.escapeClass();
    const int a = t.activity();
    if (side.bit(m.reserved[k][e][a], x > kLargestValueInt)) {
        if (side.bit(m.escape[k][e], x == kEscapeValue)) return kEscapeValue;
        return side.bit(m.bracket[k][e], x == kListBracket) ? kListBracket : kProjectionEnd;
    }
    const unsigned given = static_cast<unsigned>(x) + 1u;  // meaningful on the encoder's side only
    const int givenOctave = std::bit_width(given) - 1;
    int b = 0;
    while (b < kOctaves - 1 && side.bit(m.octave[e][a][b], givenOctave > b)) ++b;
    unsigned u = 1;
    for (int position = b - 1; position >= 0; --position) {
        const int given_bit = static_cast<int>((given >> position) & 1u);
        const int lead = b - 1 - position;  // 0 for the bit just below the top
        BitModel& model = lead < 2 ? m.leading[a / 2][b][lead == 0 ? 1 : 2 + (u & 1u)] : m.lower[b][position];
        u = 2 * u + static_cast<unsigned>(side.bit(model, given_bit));
    }
    return static_cast<int>(u) - 1;
}

}  // namespace

long MostIntsIn(std::size_t bytes) { return MostIntsOfBytes(bytes, kMinBitsPerInt); }

std::uint64_t MostBytesFor(std::uint64_t ints) { return MostBytesOfInts(ints, kMostBytesPerInt); }

long MostIntsOf(const StreamLayout& layout) {
    const int N = layout.N;
    const long perValue = IntsPerValue(context::PredictionBound(N));
    double most = 0;
    for (int r = 0; r < layout.rounds; ++r) {
        const double rows = layout.rows[r];
        const double longest = layout.rowLength(r, N - 1);
        const double cells = rows * longest;  // no raster holds more
        // A list entry for every 256 of a code up to 255 N, each a column
        // and a row difference with their escapes.
        const double entryInts = 2.0 + (longest + rows) / kEscapeStep;
        most += N * cells * perValue + N + 2 + cells * N * entryInts;
    }
    return static_cast<long>(std::min(most, 9.0e18));
}

long LeastIntsOf(const StreamLayout& layout) {
    const int N = layout.N;
    long least = 0;
    for (int r = 0; r < layout.rounds; ++r) {
        // Projection (p, 1) of a P by Q image has (Q - 1) p + P bins.
        const long Q = layout.rows[r] - (N - 1L);
        for (int i = 0; i < N - 1; ++i) least += (Q - 1) * layout.rowLength(r, i) + layout.widths[r];
    }
    return least;
}

std::vector<std::uint8_t> EncodeInts(const int* ints, long count, const StreamLayout& layout) {
    const auto models = std::make_unique<Models>();
    return EncodeByBlocks(ints, count, layout, kMostBytesPerInt, [&](RangeEncoder& coder, const Tracker& t, int x) {
        EncodeSide side{coder};
        CodeInt(side, *models, t, x);
    });
}

std::vector<int> DecodeInts(const std::uint8_t* bytes, std::size_t size, long count, const StreamLayout& layout) {
    const auto models = std::make_unique<Models>();
    return DecodeByBlocks(bytes, size, count, layout, [&](RangeDecoder& coder, const Tracker& t, long) {
        DecodeSide side{coder};
        return CodeInt(side, *models, t, 0);
    });
}

}  // namespace codec
