#pragma once
// The adaptive binary range coder of the coded file. Every figure is an
// unsigned integer of fixed width and every step is exact, so that the bytes
// and the decoded bits are the same on every platform and compiler.
//
//   range  the width of the current interval, 2^24 <= range < 2^32 between bits
//   low    the interval's start, with one carry bit above its 32 bits
//   p      a model's probability of a 0 bit, in 1/65536, kept in
//          [kMinProbability, 65536 - kMinProbability]
//
// The interval is split at bound = (range >> 16) * p: a 0 keeps the lower
// interval, a 1 the upper one. Bytes leave from the top of low once range has
// fallen below 2^24; a byte of 0xFF waits (cache, pending) until the carry
// above it is known. The first byte out is always 0 (the interval starts
// inside [0, 2^32)) and is not written; the decoder starts without it.
//
// The same interval also codes a symbol of a SymbolModel (format version 2):
// with r = range >> 15, symbol s takes [r cdf[s], r cdf[s + 1]), the last
// symbol the rest of the range up to its top; and `count` bits of equal
// chances (bits the models would not learn) take range >> count each.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/symbol_model.hpp"
#include "lib/fatal.hpp"

namespace codec {

inline constexpr std::uint32_t kProbabilityOne = 1u << 16;
// The floor keeps every bit's cost above log2(65536 / (65536 - 255)) bits,
// about 0.0056, the split's truncation included: the bound behind the
// decoder's check of a header's count of ints against the coded bytes
// (kMinBitsPerInt). It costs 0.02% on the sample image.
inline constexpr std::uint32_t kMinProbability = 256;
inline constexpr std::uint32_t kTopValue = 1u << 24;

// A model learns fast at first, then ever more slowly: the shift of the
// update after n bits approximates a count of 1 / (n + 2) and ends at
// kSlowestShift, an exponential window of about 2^7 bits.
inline constexpr int kSlowestShift = 7;
inline constexpr int kRateSteps = 127;

inline constexpr int ShiftAfter(int n) {
    int shift = 1;
    while (shift < kSlowestShift && (2 << shift) <= n + 2) ++shift;
    return shift;
}

inline constexpr std::array<std::uint8_t, kRateSteps + 1> kShiftAfter = [] {
    std::array<std::uint8_t, kRateSteps + 1> table{};
    for (int n = 0; n <= kRateSteps; ++n) table[n] = static_cast<std::uint8_t>(ShiftAfter(n));
    return table;
}();

// One adaptive binary model: the probability of a 0 and the bits seen so far
// (counted up to kRateSteps).
struct BitModel {
    std::uint16_t p = kProbabilityOne / 2;
    std::uint8_t seen = 0;

    void learn(int bit) {
        const int shift = kShiftAfter[seen];
        std::uint32_t q = p;
        if (bit == 0) {
            q += (kProbabilityOne - q) >> shift;
            if (q > kProbabilityOne - kMinProbability) q = kProbabilityOne - kMinProbability;
        } else {
            q -= q >> shift;
            if (q < kMinProbability) q = kMinProbability;
        }
        p = static_cast<std::uint16_t>(q);
        if (seen < kRateSteps) ++seen;
    }
};

class RangeEncoder {
public:
    explicit RangeEncoder(std::vector<std::uint8_t>& out) : out_(out) {}

    void encode(BitModel& model, int bit) {
        const std::uint32_t bound = (range_ >> 16) * model.p;
        if (bit == 0) {
            range_ = bound;
        } else {
            low_ += bound;
            range_ -= bound;
        }
        model.learn(bit);
        normalise();
    }

    template <int Size>
    void encode(SymbolModel<Size>& model, int symbol) {
        const std::uint32_t r = range_ >> kSymbolTotalBits;
        const std::uint32_t start = r * model.cdf[symbol];
        low_ += start;
        range_ = symbol == Size - 1 ? range_ - start : r * (model.cdf[symbol + 1] - model.cdf[symbol]);
        model.learn(symbol);
        normalise();
    }

    // The `count` low bits of `value`, 0 <= count <= 16, at equal chances.
    void encodeBits(std::uint32_t value, int count) {
        range_ >>= count;
        low_ += static_cast<std::uint64_t>(value) * range_;
        normalise();
    }

    // Writes out what is left of low; the encoder is done afterwards.
    void finish() {
        for (int k = 0; k < 5; ++k) shiftLow();
    }

private:
    void normalise() {
        while (range_ < kTopValue) {
            range_ <<= 8;
            shiftLow();
        }
    }

    void shiftLow() {
        if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const std::uint8_t carry = static_cast<std::uint8_t>(low_ >> 32);
            std::uint8_t byte = cache_;
            do {
                put(static_cast<std::uint8_t>(byte + carry));
                byte = 0xFF;
            } while (--pending_ != 0);
            cache_ = static_cast<std::uint8_t>(low_ >> 24);
        }
        ++pending_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    void put(std::uint8_t byte) {
        if (started_) {
            out_.push_back(byte);
        } else {
            started_ = true;  // the leading 0
        }
    }

    std::vector<std::uint8_t>& out_;
    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint8_t cache_ = 0;
    std::uint64_t pending_ = 1;
    bool started_ = false;
};

// Reads what RangeEncoder wrote. Past the end of its bytes it reads 0s and
// counts them, so that a caller can refuse data that end too early; a
// finished stream has been read exactly to its end (consumedExactly).
class RangeDecoder {
public:
    RangeDecoder(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {
        for (int k = 0; k < 4; ++k) code_ = (code_ << 8) | next();
    }

    int decode(BitModel& model) {
        const std::uint32_t bound = (range_ >> 16) * model.p;
        int bit;
        if (code_ < bound) {
            range_ = bound;
            bit = 0;
        } else {
            code_ -= bound;
            range_ -= bound;
            bit = 1;
        }
        model.learn(bit);
        normalise();
        return bit;
    }

    template <int Size>
    int decode(SymbolModel<Size>& model) {
        const std::uint32_t r = range_ >> kSymbolTotalBits;
        // code < r cdf[s] exactly when code / r < cdf[s]: one division finds
        // the symbol among the table's entries.
        const int symbol = model.find(code_ / r);
        const std::uint32_t start = r * model.cdf[symbol];
        code_ -= start;
        range_ = symbol == Size - 1 ? range_ - start : r * (model.cdf[symbol + 1] - model.cdf[symbol]);
        model.learn(symbol);
        normalise();
        return symbol;
    }

    std::uint32_t decodeBits(int count) {
        range_ >>= count;
        // Damaged bytes can leave code above the range; the value stays
        // within its bits all the same.
        const std::uint32_t most = (1u << count) - 1u;
        const std::uint32_t value = std::min(code_ / range_, most);
        code_ -= value * range_;
        normalise();
        return value;
    }

    // Bytes read so far, the 0s past the end included.
    std::size_t consumed() const { return position_; }
    bool overran() const { return position_ > size_; }
    bool consumedExactly() const { return position_ == size_; }

private:
    void normalise() {
        while (range_ < kTopValue) {
            range_ <<= 8;
            code_ = (code_ << 8) | next();
        }
    }

    std::uint32_t next() { return position_ < size_ ? bytes_[position_++] : (++position_, 0u); }

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint32_t code_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
};

// The most ints `bytes` coded bytes can hold when no int costs fewer than
// `leastBits` bits; 8 more bytes cover the coder's flush and the byte of
// the range it starts with.
inline long MostIntsOfBytes(std::size_t bytes, double leastBits) {
    const double bits = 8.0 * (static_cast<double>(bytes) + 8.0);
    return static_cast<long>(std::min(bits / leastBits, 9.0e18));
}
// The most coded bytes a decoder accepts for `ints` ints of at most
// `mostBytes` bytes each: twice the encoder's own bound (the margin costs
// nothing but a longer read), saturating.
inline std::uint64_t MostBytesOfInts(std::uint64_t ints, std::uint64_t mostBytes) {
    const std::uint64_t bound = 2 * mostBytes;
    return ints > (UINT64_MAX - 16) / bound ? UINT64_MAX : ints * bound + 16;
}

// The checks every stream decoder makes on its range decoder: after each int
// (a valid stream never reads past its end before its last bits), and once
// all `count` ints are decoded (it ends exactly where its bytes end).
inline void CheckNotOverrun(const RangeDecoder& coder, long decoded, long count) {
    if (coder.overran()) [[unlikely]]
        Fatal("ERROR: the coded data end after %ld of %ld ints.\n", decoded, count);
}
inline void CheckConsumedExactly(const RangeDecoder& coder, std::size_t size, long count) {
    if (!coder.consumedExactly())
        Fatal("ERROR: the coded data hold %zu bytes, the %ld ints decoded from them take %zu.\n", size, count,
              std::min(coder.consumed(), size + 5));
}

}  // namespace codec
