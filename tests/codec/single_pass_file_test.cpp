// The single-pass coders' files: every coder and mode that writes one comes
// back exactly over several N, its file near its coder's estimate, and a
// damaged file of each is refused with one line.
#include "codec/single_pass_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "single/directions.hpp"
#include "tests/codec/damage.hpp"
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

namespace {

using codec_testing::TestImage;
using mojette::Coder;

const Coder kSinglePass[] = {Coder::gapcode,   Coder::caliccode, Coder::dpcm3code, Coder::lococode,
                             Coder::lococode2, Coder::stcode,    Coder::stdcode,   Coder::ctxcode};

std::string Case(Coder coder, int mode, int N, const TestImage& image) {
    return std::string(mojette::CoderName(coder)) + (mode ? " INTER" : " INTRA") + " N = " + std::to_string(N) +
           " on " + image.name;
}

// stcode's INTER cascade is defined for few widths and N (each pair's split
// columns in order); every other coder and mode takes every N of these tests
// that its directions allow.
bool TakesOnlySomeN(Coder coder, int mode) { return coder == Coder::stcode && mode == 1; }

bool Takes(Coder coder, int mode, const TestImage& image, int N) {
    try {
        codec::CheckSinglePassArguments(coder, mode, image.width, image.height, N, image.maxval);
        return true;
    } catch (const FatalError&) {
        if (!TakesOnlySomeN(coder, mode)) throw;
        return false;
    }
}

TEST(SinglePassFile, EveryCoderModeAndNDecodesToTheImage) {
    // 64 wide: stcode INTER takes N = 2, 3 and 4 (and 66 wide N = 5).
    const TestImage images[] = {codec_testing::CameraCrop(200, 180, 40, 32), codec_testing::CameraCrop(100, 300, 33, 21),
                                {"smooth 24x20", 24, 20, testing_support::SmoothImage(24, 20)},
                                codec_testing::CameraCrop(20, 40, 64, 30), codec_testing::CameraCrop(300, 10, 66, 17)};
    int files = 0, someN = 0;
    for (const TestImage& image : images) {
        for (const Coder coder : kSinglePass) {
            for (const int mode : {0, 1}) {
                if (!codec::WritesFile(coder, mode)) continue;
                for (const int N : {2, 3, 4, 5, 8}) {
                    if (coder == Coder::caliccode && N < 3) continue;  // its paired directions need three
                    SCOPED_TRACE(Case(coder, mode, N, image));
                    if (!Takes(coder, mode, image, N)) continue;
                    if (TakesOnlySomeN(coder, mode)) ++someN;
                    std::vector<std::uint8_t> file;
                    try {
                        file = codec::EncodeSinglePass(coder, mode, image.pixels.data(), image.width, image.height,
                                                       N, image.maxval, nullptr);
                    } catch (const FatalError& e) {
                        ADD_FAILURE() << e.what();
                        continue;
                    }
                    const codec::Image back = codec::DecodeImage(file);
                    EXPECT_EQ(back.width, image.width);
                    EXPECT_EQ(back.height, image.height);
                    EXPECT_EQ(back.pixels, image.pixels);
                    ++files;
                }
            }
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_GE(someN, 5);
}

}  // namespace

namespace {

// Every coder and mode that writes a file, each with an N it takes.
struct CoderMode {
    Coder coder;
    int mode;
};

std::vector<CoderMode> FileCoders() {
    std::vector<CoderMode> all;
    for (const Coder coder : kSinglePass)
        for (const int mode : {0, 1})
            if (codec::WritesFile(coder, mode)) all.push_back({coder, mode});
    return all;
}

std::vector<std::uint8_t> FileOf(const CoderMode& c, const TestImage& image, int N,
                                 codec::EncodeFigures* figures = nullptr) {
    return codec::EncodeSinglePass(c.coder, c.mode, image.pixels.data(), image.width, image.height, N, image.maxval,
                                   figures);
}

// The file's estimate is the coder's own figure, and an INTRA file is within
// 3 % of it and the header's 48 bytes and a few more: the residual coder's
// contexts pay for their learning on an image this large.
TEST(SinglePassFile, EstimateIsTheCodersAndIntraFilesComeWithinThreePercentOfIt) {
    const TestImage image = codec_testing::CameraCrop(150, 200, 96, 80);
    for (const CoderMode& c : FileCoders()) {
        for (const int N : {3, 8}) {
            SCOPED_TRACE(Case(c.coder, c.mode, N, image));
            if (!Takes(c.coder, c.mode, image, N)) continue;
            codec::EncodeFigures figures;
            const std::vector<std::uint8_t> file = FileOf(c, image, N, &figures);
            const mojette::CoderResult run = mojette::RunCoder({c.coder, image.width, image.height, N, c.mode, 1},
                                                               {image.pixels.data(), image.width, image.height},
                                                               Outputs::Silent());
            EXPECT_DOUBLE_EQ(run.codedBits, figures.estimateBits);
            EXPECT_EQ(figures.fileBytes, file.size());
            if (c.mode == 0) {
                EXPECT_LE(static_cast<double>(file.size()), 1.03 * run.codedBits / 8.0 + 64.0);
            }
        }
    }
}

// Every coder's file refused, with one line, after any cut and after any
// change of its coded bytes under valid checksums (so that the decoder
// itself meets the damage): a wrong image is never returned.
TEST(SinglePassFile, DamagedFilesOfEveryCoderAreRefusedWithOneLine) {
    const TestImage image = codec_testing::CameraCrop(220, 120, 30, 20);
    for (const CoderMode& c : FileCoders()) {
        const int N = Takes(c.coder, c.mode, image, 4) ? 4 : 2;
        SCOPED_TRACE(Case(c.coder, c.mode, N, image));
        const std::vector<std::uint8_t> file = FileOf(c, image, N);
        codec_testing::ExpectCutsAndFlipsRefused(file, image.pixels, 7, 3);
        // A header naming another coder or mode over the same bytes.
        for (const int id : {1, 3, 7, 8}) {
            if (file[18] == id) continue;
            codec_testing::ExpectRefusedOrTheImage(codec_testing::Resealed(file, 18, id), image.pixels,
                                                   "coder " + std::to_string(id));
        }
    }
}

// ctxcode's INTER file carries only the window cells its rule reads: none
// for the first raster (the window starts blank), the row two above row 1
// for rasters 1 .. N - 2 (p_i cells), and the last raster's one NW cell.
TEST(SinglePassFile, CtxcodeInterIsSentOnlyTheWindowCellsItsRuleReads) {
    const TestImage image = codec_testing::CameraCrop(150, 200, 40, 32);
    for (const int N : {2, 3, 6}) {
        const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, image.width, N);
        long expected = 1;
        for (int i = 1; i + 1 < N; ++i) expected += directions[2 * static_cast<std::size_t>(i)];
        codec::EncodeFigures figures;
        const std::vector<std::uint8_t> file = FileOf({Coder::ctxcode, 1}, image, N, &figures);
        EXPECT_EQ(figures.sideInts, expected) << "N = " << N;
        EXPECT_EQ(codec::DecodeImage(file).pixels, image.pixels) << "N = " << N;
    }
}

// Files of format version 2 (the residuals under the activity of the two
// before them), as its encoder wrote them, still decode to their images.
TEST(SinglePassFile, VersionTwoFilesStillDecode) {
    const TestImage smooth{"smooth 20x16", 20, 16, testing_support::SmoothImage(20, 16)};
    const TestImage camera = codec_testing::CameraCrop(200, 180, 40, 32);
    struct Case {
        const char* file;
        const TestImage* image;
    };
    const Case cases[] = {{"gapcode_intra_smooth_20x16_n4.mjc", &smooth},
                          {"caliccode_intra_smooth_20x16_n4.mjc", &smooth},
                          {"lococode_inter_smooth_20x16_n3.mjc", &smooth},
                          {"stdcode_inter_smooth_20x16_n2.mjc", &smooth},
                          {"gapcode_inter_camera_40x32_n2.mjc", &camera}};
    for (const Case& c : cases) {
        const std::string bytes =
            testing_support::ReadFile(std::string(MOJETTE_SOURCE_DIR) + "/tests/codec/version2/" + c.file);
        const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
        ASSERT_GE(file.size(), codec::kHeaderBytes) << c.file;
        EXPECT_EQ(file[4], 2) << c.file;
        const codec::Image image = codec::DecodeImage(file);
        EXPECT_EQ(image.width, c.image->width) << c.file;
        EXPECT_EQ(image.height, c.image->height) << c.file;
        EXPECT_EQ(image.pixels, c.image->pixels) << c.file;
    }
}

// A coder whose prediction reads the cell it predicts (a raster one cell
// wide: NE is the cell itself) writes no file rather than one that does not decode.
TEST(SinglePassFile, AnImageWhosePredictionReadsAheadIsRefused) {
    const TestImage image{"smooth 3x5", 3, 5, testing_support::SmoothImage(3, 5)};
    EXPECT_EQ(testing_support::FatalMessage([&] { FileOf({Coder::gapcode, 0}, image, 4); }),
              "ERROR: gapcode INTRA N = 4 cannot code this 3 by 5 image into a file: its prediction reads cells "
              "that a decoder has not rebuilt yet.\n");
}

}  // namespace
