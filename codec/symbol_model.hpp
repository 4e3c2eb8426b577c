#pragma once
// An adaptive model over a small alphabet (2 to 24 symbols) for the range
// coder's multi-symbol steps: one step codes a whole symbol where binary
// decisions would take several, which is where the time of the binary coder
// went.
//
// The model is a cumulative table in units of 2^-15, cdf[s] the total of the
// symbols below s (cdf[0] = 0; the last symbol reaches 2^15). After a symbol
// each entry moves a fraction 2^-shift of the way towards a target table
// that gives the symbol all it can and every symbol kMinFrequency: a count of
// about 1 / (n + 2) at first, as the binary models have, then an exponential
// window; exact integer steps, no division. The target keeps every symbol at
// least kMinFrequency wide (the floor of a step cannot narrow a gap the
// target and the table both hold), so no symbol's interval is ever empty and
// none costs less than the bound below.
#include <array>
#include <cstdint>

namespace codec {

inline constexpr int kSymbolTotalBits = 15;
inline constexpr std::uint32_t kSymbolTotal = 1u << kSymbolTotalBits;
inline constexpr int kMostSymbols = 24;
// 8 / 2^15 for each of the other symbols of a 22-symbol alphabet is
// 168 / 2^15: the likeliest symbol costs at least about
// log2(2^15 / (2^15 - 168)) bits, 0.0074 (less a little for the range left
// to the last symbol), the bound behind a decoder's check of a count of ints
// against its coded bytes (every int codes one symbol). A floor of 21 cost
// 0.07 % more on the sample image and 4 % more on a flat one.
inline constexpr std::uint32_t kMinFrequency = 8;

// The adaptation's shift after n symbols: 1 / (n + 2) approximated by a
// power of two, slowest at kSlowestSymbolShift, an exponential window of
// about 2^8 symbols (of 6, 7, 8 and 9, 8 gave the smallest files on the
// sample image, 0.15 % below 7).
inline constexpr int kSlowestSymbolShift = 8;
inline constexpr int kSymbolRateSteps = 255;

inline constexpr std::array<std::uint8_t, kSymbolRateSteps + 1> kSymbolShiftAfter = [] {
    std::array<std::uint8_t, kSymbolRateSteps + 1> table{};
    for (int n = 0; n <= kSymbolRateSteps; ++n) {
        int shift = 1;
        while (shift < kSlowestSymbolShift && (2 << shift) <= n + 2) ++shift;
        table[n] = static_cast<std::uint8_t>(shift);
    }
    return table;
}();

// The table is padded to whole 128-bit vectors of 16-bit lanes, so that
// the compiler turns the update into a few vector steps.
inline constexpr int kLaneCount = 8;

template <int Size>
struct SymbolModel {
    static_assert(Size >= 2 && Size <= kMostSymbols);
    static_assert(Size * kMinFrequency < kSymbolTotal);
    static constexpr int kSize = Size;
    // Entries from cdf[Size] on hold kPad: no coding step reads them (the
    // last symbol takes what is left of the range) and the update leaves
    // them where they are. Every entry lies in 0 .. 2^15 - 1, so the update
    // stays within signed 16 bits.
    static constexpr int kLanes = (Size + kLaneCount - 1) / kLaneCount * kLaneCount;
    static constexpr std::uint16_t kPad = kSymbolTotal - 1;
    static constexpr std::int32_t kRest = static_cast<std::int32_t>(kSymbolTotal - Size * kMinFrequency);

    alignas(16) std::uint16_t cdf[kLanes];
    std::uint8_t seen = 0;

    // Every symbol alike.
    SymbolModel() {
        for (int s = 0; s < kLanes; ++s)
            cdf[s] = s < Size ? static_cast<std::uint16_t>(s * kSymbolTotal / Size) : kPad;
    }

    // Starting frequencies in proportion to `weights` (each at least 1), for
    // a context whose likely symbols are known before it has seen any.
    explicit SymbolModel(const std::array<std::uint32_t, Size>& weights) {
        std::uint64_t sum = 0;
        for (std::uint32_t w : weights) sum += w;
        std::uint64_t below = 0;
        for (int s = 0; s < kLanes; ++s) {
            cdf[s] = s < Size ? static_cast<std::uint16_t>(s * kMinFrequency + static_cast<std::uint64_t>(kRest) * below / sum)
                              : kPad;
            if (s < Size) below += weights[s];
        }
    }

    // The width of `symbol` in units of 2^-15.
    std::uint32_t frequency(int symbol) const {
        return (symbol == Size - 1 ? kSymbolTotal : cdf[symbol + 1]) - cdf[symbol];
    }

    // The symbol whose interval holds q (0 <= q < 2^32): the number of
    // entries cdf[1 .. Size - 1] at most q. Independent compares summed:
    // they measured faster on the decoder's path than a vector search. Every
    // entry is below kPad, so q counts as kPad from there on, and the
    // compares are of 16-bit lanes, eight a vector step, the entries that do
    // not count (cdf[0] and the padding) masked.
    int find(std::uint32_t q) const {
        const auto limit = static_cast<std::int16_t>(q < kPad ? q : kPad);
        std::int16_t symbol = 0;
        for (int s = 0; s < kLanes; ++s)
            symbol = static_cast<std::int16_t>(symbol + ((static_cast<std::int16_t>(cdf[s]) <= limit ? 1 : 0) & kCounted[s]));
        return symbol;
    }

    void learn(int symbol) {
        const int shift = kSymbolShiftAfter[seen];
        // The target: kMinFrequency for each symbol, the rest to `symbol`
        // (entries above it), and kPad for the padding.
        // Lane numbers compared as 16-bit lanes too.
        const auto below = static_cast<std::int16_t>(symbol);
        for (int s = 0; s < kLanes; ++s) {
            const auto target = static_cast<std::int16_t>(kBase[s] + (kLane[s] > below ? kRest16 : 0));
            const auto c = static_cast<std::int16_t>(cdf[s]);
            const auto step = static_cast<std::int16_t>(static_cast<std::int16_t>(target - c) >> shift);
            cdf[s] = static_cast<std::uint16_t>(c + step);
        }
        if (seen < kSymbolRateSteps) ++seen;
    }

private:
    static constexpr auto kRest16 = static_cast<std::int16_t>(kRest);
    static constexpr std::array<std::int16_t, kLanes> kLane = [] {
        std::array<std::int16_t, kLanes> lane{};
        for (int s = 0; s < kLanes; ++s) lane[s] = static_cast<std::int16_t>(s);
        return lane;
    }();
    // 1 for the entries find() counts, cdf[1] to cdf[Size - 1].
    static constexpr std::array<std::int16_t, kLanes> kCounted = [] {
        std::array<std::int16_t, kLanes> counted{};
        for (int s = 1; s < Size; ++s) counted[s] = 1;
        return counted;
    }();
    static constexpr std::array<std::int16_t, kLanes> kBase = [] {
        std::array<std::int16_t, kLanes> base{};
        for (int s = 0; s < kLanes; ++s)
            base[s] = static_cast<std::int16_t>(s < Size ? s * static_cast<std::int32_t>(kMinFrequency) : kPad - kRest);
        return base;
    }();
};

}  // namespace codec
