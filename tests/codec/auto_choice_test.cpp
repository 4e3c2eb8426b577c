// The encoder's own choice: the smallest file of the settings it tries,
// whatever the thread count, within the limits the caller fixes; the file
// decodes to the image.
#include "codec/auto_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "codec/container.hpp"
#include "codec/peel_order_file.hpp"
#include "lib/fatal.hpp"
#include "parallel/threads.hpp"
#include "tests/codec/images.hpp"

namespace {

using codec::AutoLimits;
using codec_testing::TestImage;

// A setting's file or estimate, a single-pass coder refused at its N tried
// again at the next, as the choice does; nullopt when refused at both.
template <typename Measure>
auto ByHand(mojette::CoderRequest r, const AutoLimits& limits, Measure&& measure)
    -> std::optional<decltype(measure(r))> {
    const bool nextN = limits.N == 0 && r.coder != mojette::Coder::ctxcodec;
    for (int attempt = 0; attempt < (nextN ? 2 : 1); ++attempt, ++r.N) {
        try {
            return measure(r);
        } catch (const FatalError&) {
        }
    }
    return std::nullopt;
}

// The peel order's file, where neither the mode nor the rounds are fixed.
std::optional<std::size_t> PeelFile(const TestImage& image, const AutoLimits& limits) {
    if (limits.mode >= 0 || limits.rounds > 0) return std::nullopt;
    try {
        return codec::EncodePeelOrder(image.pixels.data(), image.width, image.height,
                                      limits.N > 0 ? limits.N : codec::kDefaultPeelProjections, image.maxval)
            .size();
    } catch (const FatalError&) {
        return std::nullopt;
    }
}

// The smallest file of the settings coded one by one: all of them, or the
// first and those whose coded bits on the whole image the pruning rule lets
// through.
std::size_t SmallestByHand(const TestImage& image, const AutoLimits& limits, bool pruned = false) {
    const std::vector<mojette::CoderRequest> list = codec::AutoCandidates(image.width, image.height, limits);
    const std::optional<std::size_t> peel = PeelFile(image, limits);
    auto bits = [&](const mojette::CoderRequest& r) {
        return ByHand(r, limits, [&](const mojette::CoderRequest& s) {
            return codec::CodedBits(s, image.pixels.data(), image.maxval);
        });
    };
    const std::optional<double> first = pruned ? bits(list[0]) : std::nullopt;
    std::size_t smallest = peel ? *peel : 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (first && k > 0) {
            const std::optional<double> own = bits(list[k]);
            if (own && !codec::MayWin(*own, *first)) continue;
        }
        const auto bytes = ByHand(list[k], limits, [&](const mojette::CoderRequest& r) {
            return codec::EncodeImage(r, image.pixels.data(), image.maxval).size();
        });
        if (bytes && (smallest == 0 || *bytes < smallest)) smallest = *bytes;
    }
    return smallest;
}

const AutoLimits kLimits[] = {{}, {4, 0, -1}, {0, 2, -1}, {0, 0, codec::kInterMode}, {3, 0, codec::kIntraMode}};

// Images no larger than the smallest sample are weighed whole: the files
// coded are exactly those the rule lets through. A larger one's samples
// only ever leave fewer: its file lies between theirs and the first's.
TEST(EncodeAuto, CodesTheSettingsItsCodedBitsLetThroughAndKeepsTheSmallestOnAnyThreadCount) {
    struct Case {
        TestImage image;
        bool sampled;
    };
    const Case cases[] = {{codec_testing::CameraCrop(100, 200, 96, 80), false},
                          {{"smooth 40x30", 40, 30, testing_support::SmoothImage(40, 30)}, false},
                          {{"strip 530x14", 530, 14, testing_support::SmoothImage(530, 14)}, true},
                          {codec_testing::CameraCrop(0, 100, 512, 140), true}};
    for (const Case& c : cases) {
        // Named, not bound: a lambda below reads it.
        const TestImage& image = c.image;
        for (const AutoLimits& l : kLimits) {
            const std::size_t byRule = SmallestByHand(image, l, true);
            // The file always coded: the peel order's where it is tried, else the first setting's.
            const mojette::CoderRequest firstSetting = codec::AutoCandidates(image.width, image.height, l)[0];
            std::optional<std::size_t> firstFile = PeelFile(image, l);
            if (!firstFile)
                firstFile = ByHand(firstSetting, l, [&](const mojette::CoderRequest& r) {
                    return codec::EncodeImage(r, image.pixels.data(), image.maxval).size();
                });
            std::vector<std::uint8_t> first;
            for (int threads : {1, 4}) {
                const parallel::ScopedThreadCount count(threads);
                const codec::AutoChoice chosen = codec::EncodeAuto(image.pixels, image.width, image.height,
                                                                   image.maxval, l);
                if (c.sampled) {
                    EXPECT_GE(chosen.file.size(), byRule) << image.name;
                    if (firstFile) {
                        EXPECT_LE(chosen.file.size(), *firstFile) << image.name;
                    }
                } else {
                    EXPECT_EQ(chosen.file.size(), byRule) << image.name << ", N " << l.N << ", rounds " << l.rounds;
                }
                if (first.empty()) first = chosen.file;
                EXPECT_EQ(chosen.file, first) << image.name << " on " << threads << " threads";
            }
            EXPECT_EQ(codec::DecodeImage(first).pixels, image.pixels) << image.name;
        }
    }
}

TEST(EncodeAuto, EverySettingKeepsTheSmallestFileOfAllOnAnyThreadCount) {
    const TestImage images[] = {codec_testing::CameraCrop(100, 200, 96, 80), codec_testing::CameraCrop(300, 40, 15, 26),
                                {"smooth 40x30", 40, 30, testing_support::SmoothImage(40, 30)}};
    for (const TestImage& image : images) {
        for (AutoLimits l : kLimits) {
            l.everySetting = true;
            const std::size_t smallest = SmallestByHand(image, l);
            std::vector<std::uint8_t> first;
            for (int threads : {1, 4}) {
                const parallel::ScopedThreadCount count(threads);
                const codec::AutoChoice c = codec::EncodeAuto(image.pixels, image.width, image.height,
                                                              image.maxval, l);
                EXPECT_EQ(c.file.size(), smallest) << image.name << ", N " << l.N << ", rounds " << l.rounds;
                if (l.N > 0) {
                    EXPECT_EQ(c.request.N, l.N);
                }
                if (l.rounds > 0) {
                    EXPECT_EQ(c.request.coder, mojette::Coder::ctxcodec);
                }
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
    const std::string message = testing_support::FatalMessage([&] { codec::EncodeAuto(pixels, 6, 2, 300, {}); });
    EXPECT_EQ(message.rfind("ERROR: ", 0), 0u) << message;
}

}  // namespace
