// The multi-symbol steps of the range coder and the residual coder built on
// them: exact round trips of every alphabet size, context and range of
// values, cost near the information the models assign or the residuals'
// zeroth-order entropy, and damaged bytes decoded within bounds or refused.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "codec/range_coder.hpp"
#include "codec/residual_coder.hpp"
#include "lib/fatal.hpp"
#include "lib/stats/entropy.hpp"
#include "tests/codec/images.hpp"

namespace {

using codec::RangeDecoder;
using codec::RangeEncoder;
using codec::SymbolModel;

// A mix of steps as a caller makes them: a symbol of a Size-symbol model
// chosen among `contexts`, then `bits` bits at equal chances (0 to 16).
struct Step {
    int context, symbol, bits;
    std::uint32_t value;
};

template <int Size>
std::vector<Step> DrawSteps(int count, int contexts, double skew, unsigned seed) {
    std::mt19937 random(seed);
    std::geometric_distribution<int> skewed(skew);
    std::vector<Step> steps(static_cast<std::size_t>(count));
    for (Step& s : steps) {
        s.context = static_cast<int>(random() % static_cast<unsigned>(contexts));
        s.symbol = skew > 0 ? std::min(skewed(random) + s.context, Size - 1) : static_cast<int>(random() % Size);
        s.bits = static_cast<int>(random() % 17);
        s.value = static_cast<std::uint32_t>(random()) & ((1u << s.bits) - 1u);
    }
    return steps;
}

// Codes the steps and decodes them again; returns the bytes' bits over the
// information the models assigned the symbols (their -log2 frequency as coded)
// plus the equal-chance bits.
template <int Size>
double RoundTrip(const std::vector<Step>& steps, int contexts, const char* name) {
    std::vector<std::uint8_t> bytes;
    RangeEncoder encoder(bytes);
    std::vector<SymbolModel<Size>> models(static_cast<std::size_t>(contexts));
    double information = 0;
    for (const Step& s : steps) {
        SymbolModel<Size>& m = models[s.context];
        information -= std::log2(m.frequency(s.symbol) / static_cast<double>(codec::kSymbolTotal));
        encoder.encode(m, s.symbol);
        encoder.encodeBits(s.value, s.bits);
        information += s.bits;
    }
    encoder.finish();
    RangeDecoder decoder(bytes.data(), bytes.size());
    std::vector<SymbolModel<Size>> back(static_cast<std::size_t>(contexts));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        const int symbol = decoder.decode(back[s.context]);
        const std::uint32_t value = decoder.decodeBits(s.bits);
        if (symbol != s.symbol || value != s.value) {
            ADD_FAILURE() << name << ": step " << k << " decoded " << symbol << ", " << value;
            return 0;
        }
    }
    EXPECT_TRUE(decoder.consumedExactly()) << name;
    return 8.0 * static_cast<double>(bytes.size()) / std::max(information, 1.0);
}

TEST(SymbolCoder, DecodesEveryAlphabetSizeAndContextExactlyAtTheModelsCost) {
    struct Case {
        const char* name;
        double (*run)();
    };
    const Case cases[] = {
        {"2 symbols, uniform", [] { return RoundTrip<2>(DrawSteps<2>(20000, 3, 0, 1), 3, "2 uniform"); }},
        {"4 symbols, skewed", [] { return RoundTrip<4>(DrawSteps<4>(20000, 4, 0.8, 2), 4, "4 skewed"); }},
        {"13 symbols, uniform", [] { return RoundTrip<13>(DrawSteps<13>(50000, 7, 0, 3), 7, "13 uniform"); }},
        {"13 symbols, very skewed", [] { return RoundTrip<13>(DrawSteps<13>(50000, 2, 0.99, 4), 2, "13 skewed"); }},
        {"16 symbols, skewed", [] { return RoundTrip<16>(DrawSteps<16>(50000, 16, 0.3, 5), 16, "16 skewed"); }},
        {"22 symbols, skewed", [] { return RoundTrip<22>(DrawSteps<22>(50000, 9, 0.2, 6), 9, "22 skewed"); }},
        {"24 symbols (no padding), uniform", [] { return RoundTrip<24>(DrawSteps<24>(50000, 3, 0, 7), 3, "24 uniform"); }},
    };
    for (const Case& c : cases) {
        const double ratio = c.run();
        // The splits' truncation and the flush, nothing more.
        EXPECT_GT(ratio, 0.99) << c.name;
        EXPECT_LT(ratio, 1.01) << c.name;
    }
}

TEST(SymbolModel, KeepsEverySymbolAtLeastItsFloorAndTheTableInOrder) {
    SymbolModel<22> m;
    std::mt19937 random(7);
    for (int k = 0; k < 100000; ++k) {
        m.learn(k < 50000 ? 21 : static_cast<int>(random() % 3));
        for (int s = 0; s < 22; ++s) ASSERT_GE(m.frequency(s), codec::kMinFrequency) << k << ", " << s;
    }
    // Any quotient a decoder can compute, damaged data's included, finds a
    // symbol of the alphabet.
    for (const std::uint32_t q : {0u, 1u, 32766u, 32767u, 32768u, 1u << 20, 0xFFFFFFFFu}) {
        const int s = m.find(q);
        EXPECT_TRUE(s >= 0 && s < 22) << q;
    }
}

std::vector<std::uint8_t> EncodeResiduals(const std::vector<int>& values, const std::vector<int>& contexts, int count) {
    std::vector<std::uint8_t> bytes;
    codec::ResidualEncoder out(bytes, count);
    for (std::size_t k = 0; k < values.size(); ++k) out.put(values[k], contexts[k]);
    out.finish();
    return bytes;
}

std::vector<int> DecodeResiduals(const std::vector<std::uint8_t>& bytes, const std::vector<int>& contexts, int count,
                                 bool* exact = nullptr) {
    codec::ResidualDecoder in(bytes.data(), bytes.size(), count);
    std::vector<int> values;
    for (const int c : contexts) values.push_back(in.get(c));
    if (exact) *exact = in.consumedExactly();
    return values;
}

TEST(ResidualCoder, DecodesResidualsOfAnyValueAndContextExactly) {
    std::mt19937 random(11);
    std::vector<int> anything, small, contexts, wide;
    for (int k = 0; k < 30000; ++k) {
        anything.push_back(static_cast<int>(random()));
        small.push_back(static_cast<int>(random() % 7) - 3);
        contexts.push_back(static_cast<int>(random() % 12) - 1);  // -1 and 10, 11: outside 0 .. 9, the last context
    }
    const std::vector<int> limits = {0, 1, -1, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 32767, -32768, 65535, 1 << 16,
                                     -(1 << 16), 1 << 30, -(1 << 30)};
    for (int k = 0; k < 30000; ++k) wide.push_back(limits[k % limits.size()]);
    struct Case {
        const char* name;
        const std::vector<int>* values;
        int contexts;
    };
    const Case cases[] = {{"32-bit ints", &anything, 10}, {"small residuals", &small, 10},
                          {"the limits of an int", &wide, 10}, {"one context", &small, 1}};
    for (const Case& c : cases) {
        const std::vector<int> used(contexts.begin(), contexts.begin() + static_cast<long>(c.values->size()));
        const std::vector<std::uint8_t> bytes = EncodeResiduals(*c.values, used, c.contexts);
        bool exact = false;
        EXPECT_EQ(DecodeResiduals(bytes, used, c.contexts, &exact), *c.values) << c.name;
        EXPECT_TRUE(exact) << c.name;
    }
}

// The residuals of a causal predictor on crops of the sample image, each
// under an activity class of its decoded neighbours: the file comes within
// 3 % of the residuals' zeroth-order entropy (and a header's 64 bytes).
TEST(ResidualCoder, CostsNearTheZerothOrderEntropyOnImageResiduals) {
    for (const codec_testing::TestImage& image :
         {codec_testing::CameraCrop(0, 0, 96, 80), codec_testing::CameraCrop(200, 150, 160, 120),
          codec_testing::CameraCrop(0, 0, 512, 512)}) {
        const int w = image.width;
        auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w ? 0 : image.pixels[static_cast<std::size_t>(y) * w + x]; };
        std::vector<int> residuals, contexts;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < w; ++x) {
                const int west = at(x - 1, y), north = at(x, y - 1), nw = at(x - 1, y - 1);
                const int prediction = std::clamp(west + north - nw, std::min(west, north), std::max(west, north));
                residuals.push_back(at(x, y) - prediction);
                const int activity = std::abs(west - nw) + std::abs(north - nw);
                contexts.push_back(std::min(static_cast<int>(std::bit_width(static_cast<unsigned>(activity))), 7));
            }
        const std::vector<std::uint8_t> bytes = EncodeResiduals(residuals, contexts, 8);
        const long n = static_cast<long>(residuals.size());
        const double estimate = static_cast<double>(n) * Entropy(residuals.data(), n) / 8.0;
        EXPECT_LE(static_cast<double>(bytes.size()), 1.03 * estimate + 64) << image.name << ": estimate " << estimate;
        EXPECT_EQ(DecodeResiduals(bytes, contexts, 8), residuals) << image.name;
    }
}

TEST(ResidualCoder, DecodesDamagedBytesWithinBoundsOrRefusesThem) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 200));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        codec::ResidualDecoder in(bytes.data(), bytes.size(), 4);
        try {
            for (int k = 0; k < 500; ++k) in.get(k % 5);
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
    }
    // Bytes of 0xFF decode to the escape's largest octaves.
    const std::vector<std::uint8_t> ones(64, 0xFF);
    codec::ResidualDecoder in(ones.data(), ones.size(), 1);
    EXPECT_THROW(for (int k = 0; k < 100; ++k) in.get(0), FatalError);
}

}  // namespace
