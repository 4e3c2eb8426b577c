// The encoder's own choice: the smallest file of the settings it tries,
// whatever the thread count, within the limits the caller fixes; the file
// decodes to the image.
#include "codec/auto_choice.hpp"

#include <gtest/gtest.h>

#include "codec/container.hpp"
#include "codec/peel_order_file.hpp"
#include "lib/fatal.hpp"
#include "parallel/threads.hpp"
#include "tests/codec/images.hpp"

namespace {

using codec::AutoLimits;
using codec_testing::TestImage;

// The smallest file of the candidates coded one by one, a single-pass coder
// refused at its N tried again at the next, as the choice does, and of the
// peel order where neither the mode nor the rounds are fixed.
std::size_t SmallestByHand(const TestImage& image, const AutoLimits& limits) {
    std::size_t smallest = 0;
    if (limits.mode < 0 && limits.rounds == 0)
        smallest = codec::EncodePeelOrder(image.pixels.data(), image.width, image.height,
                                          limits.N > 0 ? limits.N : codec::kAutoPeelProjections, image.maxval)
                       .size();
    for (mojette::CoderRequest r : codec::AutoCandidates(image.width, image.height, limits)) {
        const bool nextN = limits.N == 0 && r.coder != mojette::Coder::ctxcodec;
        for (int attempt = 0; attempt < (nextN ? 2 : 1); ++attempt, ++r.N) {
            try {
                const std::size_t bytes = codec::EncodeImage(r, image.pixels.data(), image.maxval).size();
                if (smallest == 0 || bytes < smallest) smallest = bytes;
                break;
            } catch (const FatalError&) {
            }
        }
    }
    return smallest;
}

TEST(EncodeAuto, KeepsTheSmallestFileOfItsSettingsOnAnyThreadCount) {
    const TestImage images[] = {codec_testing::CameraCrop(100, 200, 96, 80), codec_testing::CameraCrop(300, 40, 15, 26),
                                {"smooth 40x30", 40, 30, testing_support::SmoothImage(40, 30)}};
    const AutoLimits limits[] = {{}, {4, 0, -1}, {0, 2, -1}, {0, 0, codec::kInterMode}, {3, 0, codec::kIntraMode}};
    for (const TestImage& image : images) {
        for (const AutoLimits& l : limits) {
            const std::size_t smallest = SmallestByHand(image, l);
            std::vector<std::uint8_t> first;
            for (int threads : {1, 4}) {
                const parallel::ScopedThreadCount count(threads);
                const codec::AutoChoice c = codec::EncodeAuto(image.pixels.data(), image.width, image.height,
                                                              image.maxval, l);
                EXPECT_EQ(c.file.size(), smallest) << image.name << ", N " << l.N << ", rounds " << l.rounds;
                if (l.N > 0) EXPECT_EQ(c.request.N, l.N);
                if (l.rounds > 0) EXPECT_EQ(c.request.coder, mojette::Coder::ctxcodec);
                if (l.mode >= 0) {
                    EXPECT_NE(c.request.coder, mojette::Coder::ctxcodec);
                    EXPECT_EQ(c.request.modeOrRounds, l.mode);
                }
                if (first.empty()) first = c.file;
                EXPECT_EQ(c.file, first) << image.name << " on " << threads << " threads";
            }
            EXPECT_EQ(codec::DecodeImage(first).pixels, image.pixels) << image.name;
        }
    }
}

TEST(EncodeAuto, AnImageNoSettingTakesIsRefusedWithTheFirstSettingsMessage) {
    // The peel order takes any size: a maximum value beyond 8 bits no setting takes.
    const std::vector<int> pixels(6 * 2, 9);
    const std::string message = testing_support::FatalMessage([&] { codec::EncodeAuto(pixels.data(), 6, 2, 300, {}); });
    EXPECT_EQ(message.rfind("ERROR: ", 0), 0u) << message;
}

}  // namespace
