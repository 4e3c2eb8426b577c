#include "codec/stream_coder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "context/coded_stream.hpp"
#include "lib/fatal.hpp"

namespace {

using codec::DecodeInts;
using codec::EncodeInts;
using codec::LayoutOf;
using codec::StreamLayout;

// A stream laid out as ctxcodec lays it out: per round, N - 1 projections of
// values closed by 1001, then the round's close (1001, or a bracketed list)
// or, in the final round, the last projection's values. Values are drawn
// small and, now and then, large enough for one or more escapes; their
// spread changes every few rows, as residuals do between flat and busy
// regions of an image.
std::vector<int> LaidOutStream(const StreamLayout& layout, int rows, unsigned seed, bool withList) {
    std::mt19937 random(seed);
    std::geometric_distribution<int> flat(0.4), busy(0.03);
    std::uniform_int_distribution<int> large(256, 255 * layout.N);
    std::vector<int> ints;
    auto value = [&](int v) {  // PutValue's rule: escapes while what is left is 999 or more
        if (v > kLargestPlainValue) {
            ints.push_back(kEscapeValue);
            for (v -= kEscapeStep; v >= kListBracket; v -= kEscapeStep) ints.push_back(kEscapeValue);
        }
        ints.push_back(v);
    };
    for (int r = 0; r < layout.rounds; ++r) {
        const bool final = r == layout.rounds - 1;
        for (int i = 0; i < layout.N; ++i) {
            if (i == layout.N - 1 && !final) break;
            const int n = layout.rowLength(r, i);
            for (int c = 0; c < rows * n; ++c) {
                const int small = (c / n) % 16 < 8 ? flat(random) : busy(random);
                value(random() % 50 == 0 ? large(random) : std::min(small, 255));
            }
            if (i < layout.N - 1) ints.push_back(kProjectionEnd);
        }
        if (final) break;
        if (withList) {
            ints.insert(ints.end(), {kListBracket, 3, 0, kEscapeValue, 44, 7, kListBracket});
        } else {
            ints.push_back(kProjectionEnd);
        }
    }
    return ints;
}

struct StreamCase {
    const char* name;
    std::vector<int> ints;
    StreamLayout layout;
};

std::vector<StreamCase> Cases() {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> any(0, codec::kLargestStreamInt);
    std::vector<int> anyInts(20000);
    for (int& x : anyInts) x = any(random);
    const StreamLayout small = LayoutOf(20, 16, 4, 3);
    return {
        {"empty", {}, small},
        {"one int", {kProjectionEnd}, small},
        {"every int of the alphabet", [] {
             std::vector<int> v;
             for (int x = 0; x <= codec::kLargestStreamInt; ++x) v.push_back(x);
             return v;
         }(), small},
        {"ints drawn from the whole alphabet", anyInts, small},
        {"a long run of escapes", std::vector<int>(5000, kEscapeValue), small},
        {"zeros only, the cheapest ints", std::vector<int>(400000, 0), LayoutOf(64, 64, 8, 1)},
        {"laid out, 3 rounds with lists", LaidOutStream(small, 19, 1, true), small},
        {"laid out, 3 rounds without lists", LaidOutStream(small, 19, 2, false), small},
        {"laid out, N = 12, 1 round", LaidOutStream(LayoutOf(40, 30, 12, 1), 41, 3, false), LayoutOf(40, 30, 12, 1)},
        {"laid out, portrait, N = 2, 5 rounds", LaidOutStream(LayoutOf(13, 30, 2, 5), 14, 4, true),
         LayoutOf(13, 30, 2, 5)},
        {"laid out as another image's stream", LaidOutStream(small, 19, 6, true), LayoutOf(90, 31, 7, 2)},
    };
}

TEST(StreamCoder, DecodesEveryStreamExactly) {
    for (const StreamCase& c : Cases()) {
        const long count = static_cast<long>(c.ints.size());
        const std::vector<std::uint8_t> bytes = EncodeInts(c.ints.data(), count, c.layout);
        EXPECT_EQ(DecodeInts(bytes.data(), bytes.size(), count, c.layout), c.ints) << c.name;
        EXPECT_LE(count, codec::MostIntsIn(bytes.size())) << c.name;
    }
}

TEST(StreamCoder, CostsLessThanTheZerothOrderEntropyOfTheInts) {
    const StreamLayout layout = LayoutOf(200, 150, 4, 1);
    const std::vector<int> ints = LaidOutStream(layout, 153, 9, false);
    const long count = static_cast<long>(ints.size());
    const std::vector<std::uint8_t> bytes = EncodeInts(ints.data(), count, layout);
    std::map<int, long> histogram;
    for (const int x : ints) ++histogram[x];
    double bits = 0;
    for (const auto& [x, n] : histogram) bits -= static_cast<double>(n) * std::log2(static_cast<double>(n) / count);
    // The contexts tell the flat rows from the busy ones.
    EXPECT_LT(8.0 * bytes.size(), 0.95 * bits) << count << " ints";
}

TEST(StreamCoder, RefusesAnIntOutsideTheAlphabet) {
    const StreamLayout layout = LayoutOf(20, 16, 4, 1);
    for (const int x : {-1, codec::kLargestStreamInt + 1, 1 << 30}) {
        const std::vector<int> ints = {0, 5, x, 7};
        try {
            EncodeInts(ints.data(), 4, layout);
            ADD_FAILURE() << x << " was coded";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find("outside its alphabet"), std::string::npos) << e.what();
        }
    }
}

TEST(StreamCoder, RefusesBytesCutShortLengthenedOrForAnotherCount) {
    const StreamLayout layout = LayoutOf(20, 16, 4, 3);
    const std::vector<int> ints = LaidOutStream(layout, 19, 11, true);
    const long count = static_cast<long>(ints.size());
    const std::vector<std::uint8_t> bytes = EncodeInts(ints.data(), count, layout);
    struct Damage {
        const char* name;
        std::size_t size;
        long count;
    };
    const Damage damages[] = {
        {"cut by one byte", bytes.size() - 1, count}, {"cut by half", bytes.size() / 2, count},
        {"one byte more", bytes.size() + 1, count},  {"more ints", bytes.size(), count + 5000},
        {"fewer ints", bytes.size(), count / 2},
    };
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> changed(bytes);
        changed.resize(d.size, 0x5A);
        EXPECT_THROW(DecodeInts(changed.data(), changed.size(), d.count, layout), FatalError) << d.name;
    }
}

}  // namespace
