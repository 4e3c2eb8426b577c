/*
 * Round-trip and size checks for an adaptive binary range coder, with checks of the bit model's
 * learning table and limits. The coder tests draw seeded random bits, encode them through a set of
 * models taken in turn, and decode with a fresh set of the same size. Both sides must visit the
 * models in the same order, because each model's state depends on the bits it has already met.
 */
#include "codec/range_coder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using codec::BitModel;
using codec::RangeDecoder;
using codec::RangeEncoder;

// Bits drawn with a fixed chance of a 1, coded through `contexts` models
// chosen in turn.
std::vector<int> DrawBits(int count, double chanceOfOne, unsigned seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution draw(chanceOfOne);
    std::vector<int> bits(static_cast<std::size_t>(count));
    for (int& b : bits) b = draw(random) ? 1 : 0;
    return bits;
}

// The bytes of `bits`, and the information the models assigned them: the
// sum of -log2 of each bit's probability at the moment it was coded.
std::vector<std::uint8_t> Encode(const std::vector<int>& bits, int contexts, double* information = nullptr) {
    std::vector<std::uint8_t> bytes;
    RangeEncoder encoder(bytes);
    std::vector<BitModel> models(static_cast<std::size_t>(contexts));
    double sum = 0;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        // With 3 contexts, bits 0, 3 and 6 share the first model. `contexts` must be at least 1,
        // or this divides by zero.
        BitModel& m = models[k % models.size()];
        // p is the chance of a 0 in units of 1/65536, read before encode gets the model and can
        // change it. At p = 49152 a 0 costs about 0.415 bits and a 1 costs 2.
        const double zero = m.p / 65536.0;
        sum -= std::log2(bits[k] == 0 ? zero : 1.0 - zero);
        encoder.encode(m, bits[k]);
    }
    encoder.finish();
    if (information) *information = sum;
    return bytes;
}

std::vector<int> Decode(const std::vector<std::uint8_t>& bytes, std::size_t count, int contexts,
                        bool* exact = nullptr) {
    RangeDecoder decoder(bytes.data(), bytes.size());
    std::vector<BitModel> models(static_cast<std::size_t>(contexts));
    std::vector<int> bits(count);
    for (std::size_t k = 0; k < count; ++k) bits[k] = decoder.decode(models[k % models.size()]);
    // Asked only after the last bit, since the answer depends on how far the decoder has read.
    if (exact) *exact = decoder.consumedExactly();
    return bits;
}

struct BitCase {
    int count;
    double chanceOfOne;
    int contexts;
};

// The empty case leaves only the flush, and chances of 0.0 and 1.0 drive the models towards their
// limits.
const BitCase kBitCases[] = {
    {0, 0.5, 1},      {1, 0.5, 1},      {1, 1.0, 1},        {9, 0.5, 1},     {1000, 0.5, 1},
    {20000, 0.01, 1}, {20000, 0.99, 3}, {20000, 0.0, 1},    {20000, 1.0, 2}, {50000, 0.3, 7},
    {50000, 0.5, 1},  {200000, 0.001, 1},
};

TEST(RangeCoder, DecodesEveryBitAndReadsExactlyTheBytesWritten) {
    unsigned seed = 1;
    for (const BitCase& c : kBitCases) {
        const std::vector<int> bits = DrawBits(c.count, c.chanceOfOne, seed++);
        const std::vector<std::uint8_t> bytes = Encode(bits, c.contexts);
        bool exact = false;
        EXPECT_EQ(Decode(bytes, bits.size(), c.contexts, &exact), bits) << c.count << " bits, " << c.chanceOfOne;
        EXPECT_TRUE(exact) << c.count << " bits, " << c.chanceOfOne;
    }
}

TEST(RangeCoder, CostsTheModelsInformationPlusItsFlush) {
    unsigned seed = 100;
    for (const BitCase& c : kBitCases) {
        const std::vector<int> bits = DrawBits(c.count, c.chanceOfOne, seed++);
        double information = 0;
        const std::size_t bytes = Encode(bits, c.contexts, &information).size();
        // The split truncates range >> 16, losing at most 2^-8 of the range
        // (log2(1 + 2^-8) bits) per bit; the flush writes 4 bytes more.
        const double loss = static_cast<double>(c.count) * std::log2(1.0 + 1.0 / 256);
        // The 40 spare bits are the 4 flush bytes and one byte of slack. For 1000 bits the loss
        // term adds only about 5.6 bits.
        EXPECT_LE(8.0 * bytes, information + loss + 8 * 5) << c.count << " bits, " << c.chanceOfOne;
        EXPECT_GE(8.0 * bytes + 8, information) << c.count << " bits, " << c.chanceOfOne;
    }
}

TEST(RangeCoder, CutOrLengthenedBytesAreNotReadExactly) {
    const std::vector<int> bits = DrawBits(5000, 0.2, 7);
    const std::vector<std::uint8_t> bytes = Encode(bits, 1);
    for (const std::size_t size : {std::size_t{0}, bytes.size() / 2, bytes.size() - 1, bytes.size() + 1}) {
        // min keeps the end iterator inside `bytes` when size is one too long; resize then appends
        // the extra zero byte.
        std::vector<std::uint8_t> changed(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
        changed.resize(size, 0);
        // Starts true so that the test fails if Decode never sets it.
        bool exact = true;
        Decode(changed, bits.size(), 1, &exact);
        EXPECT_FALSE(exact) << size << " of " << bytes.size() << " bytes";
    }
}

TEST(BitModel, LearnsAtTheRateOfACountThenAtItsSlowestShift) {
    // The textbook rate 1 / (n + 2) after n bits, rounded down to a power of 2.
    for (int n = 0; n <= codec::kRateSteps; ++n) {
        // After 5 bits, n + 2 = 7 gives shift 2; after 6 bits, 8 gives shift 3.
        int shift = 0;
        while ((1 << (shift + 1)) <= n + 2) ++shift;
        EXPECT_EQ(codec::kShiftAfter[n], std::min(shift, codec::kSlowestShift)) << "after " << n << " bits";
    }
}

TEST(BitModel, StaysWithinItsFloorWhateverItSees) {
    // An unbroken run of one bit pushes p as far as it goes, so each value tests one end of the
    // range.
    for (const int bit : {0, 1}) {
        BitModel m;
        for (int k = 0; k < 10000; ++k) {
            m.learn(bit);
            ASSERT_GE(m.p, codec::kMinProbability);
            ASSERT_LE(m.p, codec::kProbabilityOne - codec::kMinProbability);
        }
    }
}

}  // namespace
