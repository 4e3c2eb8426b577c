// The library calls: an image coded by EncodeImage comes back from
// DecodeImage exactly, no larger than ctxcodec's estimate, and a damaged file
// is refused with one FatalError.
#include "codec/codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "codec/container.hpp"
#include "codec/crc32.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "context/codec_stream.hpp"
#include "lib/fatal.hpp"
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

namespace {

using codec::DecodeImage;
using codec::EncodeImage;
using codec_testing::TestImage;

std::vector<std::uint8_t> EncodeOf(const TestImage& image, int N, int rounds, codec::EncodeFigures* figures = nullptr) {
    return EncodeImage(image.pixels.data(), image.width, image.height, N, rounds, image.maxval, figures);
}

// The message of the FatalError that decoding `bytes` ends with.
std::string DecodeError(const std::vector<std::uint8_t>& bytes) {
    return testing_support::FatalMessage([&] { DecodeImage(bytes); });
}

TEST(EncodeImage, DecodesToTheSameImageAndSizeAndMaximum) {
    for (const TestImage& image : codec_testing::SweepImages()) {
        for (const auto& [N, rounds] : {std::pair{2, 1}, {4, 2}, {8, 2}, {12, 3}}) {
            if (N >= std::min(image.width, image.height)) continue;
            std::vector<std::uint8_t> file;
            try {
                file = EncodeOf(image, N, rounds);
            } catch (const FatalError& e) {
                // ctxcodec's refusal of a later round larger than the first.
                EXPECT_NE(std::string(e.what()).find("use fewer rounds"), std::string::npos) << e.what();
                continue;
            }
            const codec::Image back = DecodeImage(file);
            EXPECT_EQ(back.width, image.width) << image.name;
            EXPECT_EQ(back.height, image.height) << image.name;
            EXPECT_EQ(back.maxval, image.maxval) << image.name;
            EXPECT_EQ(back.pixels, image.pixels) << image.name << ", N = " << N << ", " << rounds << " rounds";
        }
    }
}

// The estimate is the stream's zeroth-order entropy, without the cost of
// learning it: on images of a few hundred pixels the coder's learning alone
// outweighs its contexts, so the sizes are checked from 64 x 64 on.
TEST(EncodeImage, FileIsNoLargerThanCtxcodecsEstimateAndAHeader) {
    const TestImage images[] = {
        codec_testing::CameraCrop(0, 0, 128, 96),
        codec_testing::CameraCrop(256, 300, 100, 140),
        codec_testing::CameraCrop(300, 300, 96, 96),
        {"smooth 120x90", 120, 90, testing_support::SmoothImage(120, 90)},
        {"noise 90x70", 90, 70, testing_support::NoiseImage(90, 70, 8)},
        {"flat 64x80", 64, 80, testing_support::FlatImage(64, 80, 200)},
    };
    constexpr double kHeaderAllowance = 64;
    // Multi-symbol models learn a context a little more slowly than the
    // estimate, which knows the whole stream's counts beforehand: on images
    // of a few thousand pixels that is up to 1 % of the file, and a few bytes
    // where the whole estimate is a few dozen (a flat image).
    constexpr double kLearningAllowance = 1.01;
    constexpr double kLearningBytes = 4;
    for (const TestImage& image : images) {
        for (const auto& [N, rounds] : {std::pair{2, 1}, {2, 3}, {3, 5}, {4, 3}, {6, 4}, {8, 2}, {12, 1}}) {
            codec::EncodeFigures figures;
            std::vector<std::uint8_t> file;
            try {
                file = EncodeOf(image, N, rounds, &figures);
            } catch (const FatalError& e) {
                EXPECT_NE(std::string(e.what()).find("use fewer rounds"), std::string::npos) << e.what();
                continue;
            }
            EXPECT_EQ(figures.fileBytes, file.size());
            EXPECT_EQ(figures.codedBytes + codec::kHeaderBytes, file.size());
            EXPECT_LE(static_cast<double>(file.size()), kLearningAllowance * figures.estimateBits / 8.0 + kHeaderAllowance + kLearningBytes)
                << image.name << ", N = " << N << ", " << rounds << " rounds";
        }
    }
}

// The corpus of the decoder's fuzz target holds files written by
// tests/fuzz/make_decode_corpus.sh: the same pixels coded today give the
// same bytes, so the format and the coder's arithmetic stay what they were,
// on every platform.
TEST(EncodeImage, WritesTheCommittedFilesByteForByte) {
    const std::vector<int> tiny = {10, 200, 30, 45, 0, 255, 7, 7, 99, 120, 3, 64};
    const std::vector<int> smooth = testing_support::SmoothImage(20, 16);
    struct Case {
        const char* file;
        const std::vector<int>* pixels;
        int width, height, N, rounds;
    };
    const Case cases[] = {{"tiny_4x3_n2_r1.mjc", &tiny, 4, 3, 2, 1}, {"smooth_20x16_n4_r2.mjc", &smooth, 20, 16, 4, 2}};
    for (const Case& c : cases) {
        const std::string committed = testing_support::ReadFile(std::string(MOJETTE_FUZZ_CORPUS) + "/" + c.file);
        const std::vector<std::uint8_t> file = EncodeImage(c.pixels->data(), c.width, c.height, c.N, c.rounds);
        const std::string written(file.begin(), file.end());
        ASSERT_EQ(written.size(), committed.size()) << c.file;
        const auto differ = std::mismatch(written.begin(), written.end(), committed.begin());
        EXPECT_TRUE(differ.first == written.end()) << c.file << ": first difference at byte " << (differ.first - written.begin());
        EXPECT_EQ(DecodeImage(file).pixels, *c.pixels) << c.file;
    }
    // And single-pass coders', one of them the context coder's, and the multi-round coders'.
    struct SinglePass {
        mojette::CoderRequest request;
        const char* file;
    };
    const SinglePass singlePass[] = {
        {{mojette::Coder::gapcode, 20, 16, 4, 0, 0}, "gapcode_intra_smooth_20x16_n4_r0.mjc"},
        {{mojette::Coder::ctxcode, 20, 16, 3, 1, 0}, "ctxcode_inter_smooth_20x16_n3_r0.mjc"},
        {{mojette::Coder::ctxrounds, 20, 16, 4, 2, 0}, "ctxrounds_inter_smooth_20x16_n4_r2.mjc"},
        {{mojette::Coder::ctxrounds2, 20, 16, 4, 2, 0}, "ctxrounds2_inter_smooth_20x16_n4_r2.mjc"}};
    for (const SinglePass& c : singlePass) {
        const std::vector<std::uint8_t> file = EncodeImage(c.request, smooth.data());
        EXPECT_EQ(std::string(file.begin(), file.end()),
                  testing_support::ReadFile(std::string(MOJETTE_FUZZ_CORPUS) + "/" + c.file))
            << c.file;
    }
}

// Files of format versions 1 (binary range coded), 2 (multi-symbol
// models) and 3 (the peel order in one band), as their encoders wrote
// them, decode to their images.
TEST(DecodeImage, DecodesFilesOfEarlierFormatVersions) {
    std::vector<int> noise;
    for (unsigned long s = 7, k = 0; k < 13 * 18; ++k) {
        s = (s * 1103515245 + 12345) % 2147483648;
        noise.push_back(static_cast<int>((s >> 16) % 256));
    }
    struct Case {
        int version;
        const char* file;
        std::vector<int> pixels;
        int width, height;
    };
    const std::vector<int> tiny = {10, 200, 30, 45, 0, 255, 7, 7, 99, 120, 3, 64};
    const std::vector<int> smooth = testing_support::SmoothImage(20, 16);
    const Case cases[] = {{1, "tiny_4x3_n2_r1.mjc", tiny, 4, 3},
                          {1, "smooth_20x16_n4_r2.mjc", smooth, 20, 16},
                          {1, "noise_portrait_13x18_n3_r3.mjc", noise, 13, 18},
                          {2, "tiny_4x3_n2_r1.mjc", tiny, 4, 3},
                          {2, "smooth_20x16_n4_r2.mjc", smooth, 20, 16},
                          {2, "noise_portrait_13x18_n3_r3.mjc", noise, 13, 18},
                          {2, "camera_48x40_n4_r2.mjc", codec_testing::CameraCrop(100, 200, 48, 40).pixels, 48, 40},
                          {3, "tiny_4x3_n2_r1.mjc", tiny, 4, 3},
                          {3, "gapcode_intra_smooth_20x16_n4.mjc", smooth, 20, 16},
                          {3, "peel_camera_40x32_n2.mjc", codec_testing::CameraCrop(200, 180, 40, 32).pixels, 40, 32},
                          {3, "peel_camera_row_23x1_n1.mjc", codec_testing::CameraCrop(100, 300, 23, 1).pixels, 23, 1}};
    for (const Case& c : cases) {
        const std::string path = std::string(MOJETTE_SOURCE_DIR) + "/tests/codec/version" +
                                 std::to_string(c.version) + "/" + c.file;
        const std::string bytes = testing_support::ReadFile(path);
        const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
        ASSERT_GE(file.size(), codec::kHeaderBytes) << path;
        EXPECT_EQ(file[4], c.version) << path;
        const codec::Image image = DecodeImage(file);
        EXPECT_EQ(image.width, c.width) << path;
        EXPECT_EQ(image.height, c.height) << path;
        EXPECT_EQ(image.pixels, c.pixels) << path;
        // The version's coder of ctxcodec's stream still writes these bytes:
        // the contexts it shares with version 3 have not moved (version 3's
        // is today's).
        const codec::FileHeader h = codec::ReadHeader(file.data(), file.size());
        if (h.coder != codec::kCtxcodecCoder || c.version == 3) continue;
        const std::vector<int> ints = ctxcodec::EncodeStream(c.pixels, c.width, c.height, h.N, h.rounds).ints;
        const codec::StreamLayout layout = codec::LayoutOf(c.width, c.height, h.N, h.rounds);
        const long count = static_cast<long>(ints.size());
        const std::vector<std::uint8_t> coded = c.version == 1 ? codec::EncodeInts(ints.data(), count, layout)
                                                               : codec::EncodeSymbolInts(ints.data(), count, layout);
        EXPECT_TRUE(std::equal(coded.begin(), coded.end(), file.begin() + codec::kHeaderBytes, file.end())) << path;
    }
}

TEST(EncodeImage, RefusesWhatTheFileCannotHold) {
    const std::vector<int> pixels = testing_support::SmoothImage(20, 16);
    std::vector<int> bright = pixels;
    bright[37] = 201;
    std::vector<int> negative = pixels;
    negative[5] = -1;
    struct Case {
        const char* name;
        const std::vector<int>* pixels;
        int N, rounds, maxval;
        const char* message;
    };
    const Case cases[] = {
        {"maximum value 0", &pixels, 4, 1, 0, "maximum value 0 is outside 1 to 255"},
        {"maximum value 256", &pixels, 4, 1, 256, "maximum value 256 is outside 1 to 255"},
        {"a pixel above the maximum", &bright, 4, 1, 200, "pixel 37 holds grey level 201"},
        {"a negative pixel", &negative, 4, 1, 255, "pixel 5 holds grey level -1"},
        {"21 rounds", &pixels, 4, 21, 255, "rounds 21 is outside"},
        {"N = 1", &pixels, 1, 1, 255, "ERROR"},
    };
    for (const Case& c : cases) {
        const std::string message = testing_support::FatalMessage(
            [&] { EncodeImage(c.pixels->data(), 20, 16, c.N, c.rounds, c.maxval); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

// A file small enough that every damage of it can be tried.
std::vector<std::uint8_t> TinyFile() {
    const std::vector<int> pixels = {10, 200, 30, 45, 0, 255, 7, 7, 99, 120, 3, 64};
    return EncodeImage(pixels.data(), 4, 3, 2, 1);
}

TEST(DecodeImage, RefusesEveryTruncation) {
    for (const std::vector<std::uint8_t>& file : {TinyFile(), EncodeOf(codec_testing::SweepImages()[0], 4, 2)}) {
        for (std::size_t size = 0; size < file.size(); ++size) {
            const std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<long>(size));
            EXPECT_EQ(DecodeError(cut).rfind("ERROR: ", 0), 0u) << size << " of " << file.size() << " bytes";
        }
    }
}

TEST(DecodeImage, RefusesEverySingleByteChangeOfASmallFile) {
    const std::vector<std::uint8_t> file = TinyFile();
    for (std::size_t at = 0; at < file.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            if (value == file[at]) continue;
            std::vector<std::uint8_t> changed = file;
            changed[at] = static_cast<std::uint8_t>(value);
            ASSERT_EQ(DecodeError(changed).rfind("ERROR: ", 0), 0u) << "byte " << at << " set to " << value;
        }
    }
}

TEST(DecodeImage, RefusesBitFlipsAnywhereInALargerFile) {
    const std::vector<std::uint8_t> file = EncodeOf(codec_testing::SweepImages()[0], 4, 2);
    for (std::size_t at = 0; at < file.size(); ++at) {
        for (const int flip : {0x01, 0x80}) {
            std::vector<std::uint8_t> changed = file;
            changed[at] ^= static_cast<std::uint8_t>(flip);
            ASSERT_EQ(DecodeError(changed).rfind("ERROR: ", 0), 0u) << "byte " << at << " xor " << flip;
        }
    }
}

TEST(DecodeImage, RefusesRandomBytesBehindAValidHeader) {
    std::mt19937 random(17);
    const std::vector<std::uint8_t> file = EncodeOf(codec_testing::SweepImages()[2], 4, 2);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::uint8_t> bytes(file.size());
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // Half the trials keep the header, so that the coded bytes are what is random.
        if (trial % 2 == 0) std::copy(file.begin(), file.begin() + codec::kHeaderBytes, bytes.begin());
        EXPECT_EQ(DecodeError(bytes).rfind("ERROR: ", 0), 0u) << "trial " << trial;
    }
}

TEST(DecodeImage, NamesTheDamageItFinds) {
    const std::vector<std::uint8_t> file = TinyFile();
    auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> changed = file;
        changed[at] = value;
        return changed;
    };
    std::vector<std::uint8_t> longer = file;
    longer.push_back(0);
    std::vector<std::uint8_t> body = file;
    body.back() ^= 0x40;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "fewer than the 48 of a coded image's header"},
        {"another magic", with(0, 'X'), "not a Mojette coded image"},
        {"another version", with(4, 5), "format version 5"},
        {"a header byte changed", with(10, 0x33), "header is damaged"},
        {"a byte appended", longer, "declares"},
        {"cut short", {file.begin(), file.end() - 1}, "cut short"},
        {"the last coded byte changed", body, "coded bytes are damaged"},
    };
    for (const Case& c : cases) EXPECT_NE(DecodeError(c.bytes).find(c.message), std::string::npos) << c.name;
}

}  // namespace
