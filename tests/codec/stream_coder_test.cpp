// Every format's coder of ctxcodec's stream: version 1's binary decisions,
// version 2's multi-symbol models and version 3's, with the errors' signs
// modelled, over the same streams.
#include "codec/stream_coder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "codec/signed_stream_coder.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "context/coded_stream.hpp"
#include "lib/fatal.hpp"

namespace {

using codec::LayoutOf;
using codec::StreamLayout;

struct Coder {
    const char* name;
    std::vector<std::uint8_t> (*encode)(const int*, long, const StreamLayout&);
    std::vector<int> (*decode)(const std::uint8_t*, std::size_t, long, const StreamLayout&);
    long (*mostIntsIn)(std::size_t);
    std::uint64_t (*mostBytesFor)(std::uint64_t);  // where the version has the bound
};
const Coder kCoders[] = {
    {"version 1", codec::EncodeInts, codec::DecodeInts, codec::MostIntsIn, nullptr},
    {"version 2", codec::EncodeSymbolInts, codec::DecodeSymbolInts, codec::MostSymbolIntsIn, codec::MostSymbolBytesFor},
    {"version 3", codec::EncodeSignedInts, codec::DecodeSignedInts, codec::MostSymbolIntsIn, codec::MostSignedBytesFor},
};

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
    for (const Coder& coder : kCoders)
        for (const StreamCase& c : Cases()) {
            const long count = static_cast<long>(c.ints.size());
            const std::vector<std::uint8_t> bytes = coder.encode(c.ints.data(), count, c.layout);
            EXPECT_EQ(coder.decode(bytes.data(), bytes.size(), count, c.layout), c.ints) << coder.name << ", " << c.name;
            EXPECT_LE(count, coder.mostIntsIn(bytes.size())) << coder.name << ", " << c.name;
            if (coder.mostBytesFor) {
                EXPECT_LE(bytes.size(), coder.mostBytesFor(static_cast<std::uint64_t>(count))) << coder.name << ", " << c.name;
            }
        }
}

TEST(StreamCoder, CostsLessThanTheZerothOrderEntropyOfTheInts) {
    const StreamLayout layout = LayoutOf(200, 150, 4, 1);
    const std::vector<int> ints = LaidOutStream(layout, 153, 9, false);
    const long count = static_cast<long>(ints.size());
    std::map<int, long> histogram;
    for (const int x : ints) ++histogram[x];
    double bits = 0;
    for (const auto& [x, n] : histogram) bits -= static_cast<double>(n) * std::log2(static_cast<double>(n) / count);
    for (const Coder& coder : kCoders) {
        const std::vector<std::uint8_t> bytes = coder.encode(ints.data(), count, layout);
        // The contexts tell the flat rows from the busy ones.
        EXPECT_LT(8.0 * bytes.size(), 0.95 * bits) << coder.name << ", " << count << " ints";
    }
}

// Folded errors whose sign (odd above the prediction, even below) follows
// the value before's, as a prediction's bias does in a region: version 3's
// sign models take that up, where version 2 codes the sign at equal chances.
TEST(StreamCoder, Version3CodesSignsThatFollowTheirNeighboursInFewerBytes) {
    const StreamLayout layout = LayoutOf(200, 150, 2, 1);
    std::mt19937 random(21);
    std::geometric_distribution<int> size(0.08);
    std::vector<int> ints;
    int sign = 1;
    for (int i = 0; i < layout.N; ++i) {
        for (long c = 0; c < 150L * layout.rowLength(0, i); ++c) {
            if (random() % 10 == 0) sign = 1 - sign;
            const int magnitude = std::min(size(random) + 1, 120);
            ints.push_back(2 * magnitude - sign);  // odd: above, even: below
        }
        if (i < layout.N - 1) ints.push_back(kProjectionEnd);
    }
    const long count = static_cast<long>(ints.size());
    const double version2 = static_cast<double>(codec::EncodeSymbolInts(ints.data(), count, layout).size());
    const std::vector<std::uint8_t> bytes = codec::EncodeSignedInts(ints.data(), count, layout);
    // A sign 9 times in 10 the one before costs about 0.47 bits where equal
    // chances cost 1, of about 5.5 bits an int.
    EXPECT_LT(static_cast<double>(bytes.size()), 0.94 * version2);
    EXPECT_EQ(codec::DecodeSignedInts(bytes.data(), bytes.size(), count, layout), ints);
}

TEST(StreamCoder, RefusesAnIntOutsideTheAlphabet) {
    const StreamLayout layout = LayoutOf(20, 16, 4, 1);
    for (const Coder& coder : kCoders)
        for (const int x : {-1, codec::kLargestStreamInt + 1, 1 << 30}) {
            const std::vector<int> ints = {0, 5, x, 7};
            try {
                coder.encode(ints.data(), 4, layout);
                ADD_FAILURE() << coder.name << ": " << x << " was coded";
            } catch (const FatalError& e) {
                EXPECT_NE(std::string(e.what()).find("outside its alphabet"), std::string::npos) << e.what();
            }
        }
}

TEST(StreamCoder, RefusesBytesCutShortLengthenedOrForAnotherCount) {
    const StreamLayout layout = LayoutOf(20, 16, 4, 3);
    const std::vector<int> ints = LaidOutStream(layout, 19, 11, true);
    const long count = static_cast<long>(ints.size());
    enum class Length { Kept, LessOne, Half, OneMore };
    struct Damage {
        const char* name;
        Length length;
        long count;
    };
    const Damage damages[] = {
        {"cut by one byte", Length::LessOne, count}, {"cut by half", Length::Half, count},
        {"one byte more", Length::OneMore, count},   {"more ints", Length::Kept, count + 5000},
        {"fewer ints", Length::Kept, count / 2},
    };
    for (const Coder& coder : kCoders) {
        const std::vector<std::uint8_t> bytes = coder.encode(ints.data(), count, layout);
        for (const Damage& d : damages) {
            std::vector<std::uint8_t> changed(bytes);
            const std::size_t n = bytes.size();
            changed.resize(d.length == Length::LessOne ? n - 1
                           : d.length == Length::Half  ? n / 2
                           : d.length == Length::OneMore ? n + 1
                                                         : n,
                           0x5A);
            EXPECT_THROW(coder.decode(changed.data(), changed.size(), d.count, layout), FatalError)
                << coder.name << ", " << d.name;
        }
    }
}

// Bytes of no coder: every int decoded lies in the alphabet, the decoder
// reads within its bytes, and the end is a FatalError or a stream that a
// checksum would then refuse.
TEST(StreamCoder, DecodesRandomBytesWithinTheAlphabetOrRefusesThem) {
    const StreamLayout layout = LayoutOf(20, 16, 4, 3);
    std::mt19937 random(13);
    for (const Coder& coder : kCoders)
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(1 + random() % 300));
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            const long count = 1 + static_cast<long>(random() % 2000);
            try {
                for (const int x : coder.decode(bytes.data(), bytes.size(), count, layout))
                    ASSERT_TRUE(x >= 0 && x <= codec::kLargestStreamInt) << coder.name << ": " << x;
            } catch (const FatalError&) {
            }
        }
}

}  // namespace
