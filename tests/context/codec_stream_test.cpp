// ctxcodec's stream in memory: what EncodeStream writes, DecodeStream turns
// back into the input, for landscape and portrait images.
#include "context/codec_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parallel/threads.hpp"
#include "tests/support/support.hpp"

namespace {

struct Case {
    int P, Q, N, rounds;
    bool noise;
};

TEST(CodecStream, DecodesWhatItEncoded) {
    const Case cases[] = {{12, 10, 4, 1, false}, {12, 10, 4, 2, true}, {24, 20, 5, 3, false},
                          {9, 14, 3, 3, true},   {7, 12, 2, 5, false}, {16, 16, 8, 2, true}};
    for (const Case& c : cases) {
        const std::vector<int> pixels =
            c.noise ? testing_support::NoiseImage(c.P, c.Q, 7u) : testing_support::SmoothImage(c.P, c.Q);
        const ctxcodec::EncodedStream stream = ctxcodec::EncodeStream(pixels, c.P, c.Q, c.N, c.rounds);
        EXPECT_EQ(stream.transposed, c.Q > c.P);
        EXPECT_FALSE(stream.ints.empty());
        EXPECT_EQ(ctxcodec::DecodeStream(stream.ints, c.P, c.Q, c.N, c.rounds), pixels)
            << c.P << "x" << c.Q << " N=" << c.N << " rounds=" << c.rounds;
    }
}

// On more than one thread the last projection is coded beside the others and
// its codes appended after theirs: the same ints as one after the other.
TEST(CodecStream, TheSameStreamOnAnyThreadCount) {
    const Case cases[] = {{40, 30, 2, 1, true}, {40, 30, 2, 3, true}, {33, 47, 5, 2, true}, {64, 48, 8, 1, false}};
    for (const Case& c : cases) {
        const std::vector<int> pixels =
            c.noise ? testing_support::NoiseImage(c.P, c.Q, 11u) : testing_support::SmoothImage(c.P, c.Q);
        std::vector<int> inTurn;
        {
            const parallel::ScopedThreadCount one(1);
            inTurn = ctxcodec::EncodeStream(pixels, c.P, c.Q, c.N, c.rounds).ints;
        }
        for (int threads : {2, 4}) {
            const parallel::ScopedThreadCount count(threads);
            EXPECT_EQ(ctxcodec::EncodeStream(pixels, c.P, c.Q, c.N, c.rounds).ints, inTurn)
                << c.P << "x" << c.Q << " N=" << c.N << " rounds=" << c.rounds << " on " << threads << " threads";
        }
    }
}

TEST(CodecStream, RefusesWhatCtxcodecRefuses) {
    const std::vector<int> pixels = testing_support::SmoothImage(12, 10);
    EXPECT_EQ(testing_support::FatalMessage([&] { ctxcodec::EncodeStream(pixels, 12, 10, 4, 21); }),
              "ERROR: number of rounds 21 is outside the allowed range 1 to 20.\n");
    std::vector<int> bright = pixels;
    bright[5] = 256;
    EXPECT_EQ(testing_support::FatalMessage([&] { ctxcodec::EncodeStream(bright, 12, 10, 4, 1); }),
              "ERROR: the image holds grey level 256; ctxcodec codes images of grey levels 0 to 255.\n");
}

// A stream cut short anywhere, or with any one int changed to a value the
// coder writes (a code, an escape, a marker), decodes to some image or is
// refused with one "ERROR: ..." line; never a read outside it (the tests run
// under the sanitizers).
TEST(CodecStream, DamagedStreamsNeverReadOutside) {
    const std::vector<int> pixels = testing_support::NoiseImage(9, 8, 3u);
    const std::vector<int> ints = ctxcodec::EncodeStream(pixels, 9, 8, 3, 2).ints;
    auto decode = [](const std::vector<int>& stream) {
        const std::string message = testing_support::FatalMessage([&] { ctxcodec::DecodeStream(stream, 9, 8, 3, 2); });
        if (message != "<no error>") {
            EXPECT_EQ(message.rfind("ERROR: ", 0), 0u) << message;
        }
    };
    for (std::size_t length = 0; length < ints.size(); ++length)
        decode(std::vector<int>(ints.begin(), ints.begin() + static_cast<long>(length)));
    for (std::size_t at = 0; at < ints.size(); ++at)
        for (int value : {0, 255, 999, 1000, 1001}) {
            std::vector<int> changed = ints;
            changed[at] = value;
            decode(changed);
        }
}

}  // namespace
