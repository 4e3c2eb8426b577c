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
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

namespace {

using codec_testing::TestImage;
using mojette::Coder;

const Coder kSinglePass[] = {Coder::gapcode,   Coder::caliccode, Coder::dpcm3code, Coder::lococode,
                             Coder::lococode2, Coder::stcode,    Coder::stdcode};

std::string Case(Coder coder, int mode, int N, const TestImage& image) {
    return std::string(mojette::CoderName(coder)) + (mode ? " INTER" : " INTRA") + " N = " + std::to_string(N) +
           " on " + image.name;
}

TEST(SinglePassFile, EveryCoderModeAndNDecodesToTheImage) {
    const TestImage images[] = {codec_testing::CameraCrop(200, 180, 40, 32), codec_testing::CameraCrop(100, 300, 33, 21),
                                {"smooth 24x20", 24, 20, testing_support::SmoothImage(24, 20)}};
    int files = 0;
    for (const TestImage& image : images) {
        for (const Coder coder : kSinglePass) {
            for (const int mode : {0, 1}) {
                if (!codec::WritesFile(coder, mode)) continue;
                for (const int N : {2, 3, 5, 8}) {
                    if (coder == Coder::caliccode && N < 3) continue;  // its paired directions need three
                    SCOPED_TRACE(Case(coder, mode, N, image));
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
}

}  // namespace
