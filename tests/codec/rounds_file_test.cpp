// The multi-round coders' files: every image, N and number of rounds comes
// back exactly, ctxrounds' file holds its program's whole stream and both
// state their program's figure, a later round's bins outside the error
// mapping's range decode, ctxrounds2's file carries what its gathered codes
// lose, and a damaged file is refused with one line.
#include "codec/rounds_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "coders/coder_call.hpp"
#include "context/rounds_stream.hpp"
#include "lib/fatal.hpp"
#include "tests/codec/damage.hpp"
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

namespace {

using codec_testing::TestImage;
using mojette::Coder;

const Coder kRoundsCoders[] = {Coder::ctxrounds, Coder::ctxrounds2};

std::string Case(Coder coder, int N, int rounds, const TestImage& image) {
    return std::string(mojette::CoderName(coder)) + " N = " + std::to_string(N) + ", " + std::to_string(rounds) +
           " rounds on " + image.name;
}

std::vector<std::uint8_t> FileOf(Coder coder, const TestImage& image, int N, int rounds,
                                 codec::EncodeFigures* figures = nullptr) {
    return codec::EncodeImage({coder, image.width, image.height, N, rounds, 0}, image.pixels.data(), image.maxval,
                              figures);
}

std::vector<std::uint8_t> FileOf(const TestImage& image, int N, int rounds, codec::EncodeFigures* figures = nullptr) {
    return FileOf(Coder::ctxrounds, image, N, rounds, figures);
}

std::vector<TestImage> Images() {
    std::vector<TestImage> images = codec_testing::SweepImages();
    images.push_back(codec_testing::CameraCrop(100, 300, 60, 41));
    return images;
}

TEST(CtxroundsFile, EveryCoderImageNAndRoundsDecodesToTheImage) {
    int files = 0;
    for (const Coder coder : kRoundsCoders) {
    for (const TestImage& image : Images()) {
        for (const int N : {2, 3, 5, 8}) {
            if (N > std::min(image.width, image.height) - 1) continue;
            for (const int rounds : {1, 2, 3, 5}) {
                SCOPED_TRACE(Case(coder, N, rounds, image));
                // Later rounds that outgrow the first round's buffers are the program's own refusal.
                const mojette::CoderRequest request{coder, image.width, image.height, N, rounds, 0};
                if (testing_support::FatalMessage([&] { codec::CheckEncodeArguments(request, image.maxval); }) != "<no error>")
                    continue;
                std::vector<std::uint8_t> file;
                try {
                    file = FileOf(coder, image, N, rounds);
                } catch (const FatalError& e) {
                    ADD_FAILURE() << e.what();
                    continue;
                }
                const codec::Image back = codec::DecodeImage(file);
                EXPECT_EQ(back.width, image.width);
                EXPECT_EQ(back.height, image.height);
                EXPECT_EQ(back.maxval, image.maxval);
                EXPECT_EQ(back.pixels, image.pixels);
                ++files;
            }
        }
    }
    }
    EXPECT_GT(files, 120);
}

// The values the file codes give back the program's stream int for int, so
// that the file's estimate is the program's figure.
TEST(CtxroundsFile, HoldsTheProgramsWholeStreamAndStatesItsFigure) {
    for (const TestImage& image : Images()) {
        for (const int N : {2, 4}) {
            for (const int rounds : {1, 3}) {
                SCOPED_TRACE(Case(Coder::ctxrounds, N, rounds, image));
                const ctxrounds::EncodedStream stream =
                    ctxrounds::EncodeStream(image.pixels.data(), image.width, image.height, N, rounds);
                const auto plan = ctxrounds::PlanRounds(image.width, image.height, N, rounds);
                EXPECT_EQ(ctxrounds::WriteStream(ctxrounds::ReadStream(stream, plan), plan), stream.ints);
                codec::EncodeFigures figures;
                FileOf(image, N, rounds, &figures);
                const mojette::CoderResult run =
                    mojette::RunCoder({Coder::ctxrounds, image.width, image.height, N, rounds, 1},
                                      {image.pixels.data(), image.width, image.height}, Outputs::Silent());
                EXPECT_DOUBLE_EQ(run.codedBits, figures.estimateBits);
                EXPECT_EQ(run.bins, static_cast<long>(stream.ints.size()));
                // ctxrounds2's figure too.
                FileOf(Coder::ctxrounds2, image, N, rounds, &figures);
                const mojette::CoderResult run2 =
                    mojette::RunCoder({Coder::ctxrounds2, image.width, image.height, N, rounds, 1},
                                      {image.pixels.data(), image.width, image.height}, Outputs::Silent());
                EXPECT_DOUBLE_EQ(run2.codedBits, figures.estimateBits);
            }
        }
    }
}

// ctxrounds2 gathers a code of projections 0 .. N - 2 above 255 less 256 and
// counts it, its place nowhere (camera at N = 2: four of them over one
// round); the window cells and the last raster's tail the in-place rule
// reads are not gathered either. Its file sends them, and decodes.
TEST(CtxroundsFile, Ctxrounds2sFileCarriesWhatItsGatheredCodesLose) {
    const TestImage image = codec_testing::CameraCrop(0, 0, 512, 512);
    double estimate = 0;
    const auto values = ctxrounds2::EncodeRounds(image.pixels.data(), 512, 512, 2, 1, &estimate);
    ASSERT_EQ(values.size(), 1u);
    const auto plan = ctxrounds::PlanRounds(512, 512, 2, 1);
    const long lastSlot = plan[0].geometry.slotStride;  // slot 1's first cell
    long reducedBefore = 0;
    for (const long place : values[0].reduced) reducedBefore += place < lastSlot;
    EXPECT_EQ(reducedBefore, 4);
    EXPECT_FALSE(values[0].leftovers.empty());
    EXPECT_EQ(codec::DecodeImage(FileOf(Coder::ctxrounds2, image, 2, 1)).pixels, image.pixels);
}

// At N = 8 a code of the last projection above 511 keeps a value above 255
// once reduced, so the next image holds a grey level outside 0 to 255 (a
// crop of camera's edges gives one); the bins it reaches can leave 0 .. 255 N,
// whose codes the error mapping gives the wrong sign unless the file says
// which side they lie on.
TEST(CtxroundsFile, BinsOutsideTheMappingsRangeDecode) {
    const TestImage image = codec_testing::CameraCrop(0, 0, 512, 512);
    const int N = 8, rounds = 2;
    const ctxrounds::EncodedStream stream = ctxrounds::EncodeStream(image.pixels.data(), 512, 512, N, rounds);
    ASSERT_EQ(stream.outside.size(), 2u);
    EXPECT_TRUE(stream.outside[0].below.empty() && stream.outside[0].above.empty());
    EXPECT_FALSE(stream.outside[1].below.empty() && stream.outside[1].above.empty());
    EXPECT_EQ(codec::DecodeImage(FileOf(image, N, rounds)).pixels, image.pixels);
    double estimate = 0;
    const auto values = ctxrounds2::EncodeRounds(image.pixels.data(), 512, 512, N, rounds, &estimate);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FALSE(values[1].outside.below.empty() && values[1].outside.above.empty());
    EXPECT_EQ(codec::DecodeImage(FileOf(Coder::ctxrounds2, image, N, rounds)).pixels, image.pixels);
}

TEST(CtxroundsFile, DamagedFilesAreRefusedWithOneLine) {
    const TestImage image = codec_testing::CameraCrop(220, 120, 30, 20);
    for (const Coder coder : kRoundsCoders) {
    SCOPED_TRACE(mojette::CoderName(coder));
    const std::vector<std::uint8_t> file = FileOf(coder, image, 3, 2);
    codec_testing::ExpectCutsAndFlipsRefused(file, image.pixels, 5, 2);
    // Header fields of another file over the same bytes: rounds, N, mode, coder.
    struct Field {
        std::size_t at;
        int value;
    };
    for (const Field f : {Field{7, 1}, Field{7, 0}, Field{7, 21}, Field{6, 2}, Field{6, 20}, Field{19, 0}, Field{18, 0},
                          Field{18, 4}, Field{18, 9}, Field{18, 10}, Field{20, 5}}) {
        codec_testing::ExpectRefusedOrTheImage(codec_testing::Resealed(file, f.at, f.value), image.pixels,
                                               "byte " + std::to_string(f.at) + " = " + std::to_string(f.value));
    }
    }
}

// With rows of two cells (20 wide, N = 12: p_0 = 2) the NEE cell of the
// current raster is the bin itself: a decoder cannot have it.
TEST(CtxroundsFile, AnImageWhosePredictionReadsAheadIsRefused) {
    const TestImage image{"smooth 20x20", 20, 20, testing_support::SmoothImage(20, 20)};
    EXPECT_EQ(testing_support::FatalMessage([&] { FileOf(image, 12, 1); }),
              "ERROR: ctxrounds N = 12 over 1 rounds cannot code this 20 by 20 image into a file: its prediction reads "
              "cells that a decoder has not rebuilt yet.\n");
}

TEST(CtxroundsFile, RefusesWhatItCannotCode) {
    const TestImage image = codec_testing::CameraCrop(220, 120, 30, 20);
    EXPECT_EQ(testing_support::FatalMessage([&] { FileOf(image, 3, 0); }),
              "ERROR: ctxrounds over 0 rounds codes nothing; a coded file takes 1 to 20 rounds.\n");
    EXPECT_EQ(testing_support::FatalMessage([&] { FileOf(Coder::ctxrounds2, image, 3, 0); }),
              "ERROR: ctxrounds2 over 0 rounds codes nothing; a coded file takes 1 to 20 rounds.\n");
    EXPECT_EQ(testing_support::FatalMessage([&] {
                  codec::CheckEncodeArguments({Coder::ctxrounds, 30, 20, 3, 2, 0}, 256);
              }),
              "ERROR: maximum value 256 is outside 1 to 255; the coded file holds 8-bit images.\n");
    EXPECT_EQ(testing_support::FatalMessage([&] { FileOf(Coder::ctxrounds2, image, 3, 21); }),
              "ERROR: number of rounds 21 is outside the allowed range 1 to 20.\n");
    EXPECT_NE(testing_support::FatalMessage([&] { FileOf(image, 20, 1); }).find("ERROR: "), std::string::npos);
}

}  // namespace
