// The coded files of the single-pass and multi-round coders against their
// estimate-only runs, in process on the sample image (N = 8): RunCoder as
// the programs run it (no output), EncodeImage (which also decodes its file
// once to check it) and DecodeImage, the best of three after a warm-up, as
// ratios to RunCoder.
//
//   build/bin/single_pass_file_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/best_seconds.hpp"
#include "codec/codec.hpp"
#include "codec/single_pass_file.hpp"
#include "coders/coder_call.hpp"
#include "lib/image/pgm_file.hpp"

namespace {

using bench::BestSeconds;

}  // namespace

int main() {
    constexpr int kSide = 512, kN = 8;
    std::vector<int> pixels(kSide * kSide);
    ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", pixels.data(), static_cast<long>(pixels.size()), LineSink::Silent());
    const mojette::ImageView view{pixels.data(), kSide, kSide};
    std::printf("camera.pgm, N = %d: seconds of the estimate-only run, then encode and decode as ratios to it\n", kN);
    std::printf("%-10s %-5s %9s %8s %8s %9s\n", "coder", "mode", "estimate", "encode", "decode", "bytes");
    for (const mojette::Coder coder : mojette::AllCoders()) {
        // The multi-round coders (but ctxcodec, timed by codec_bench) over 1 and 3 rounds.
        const bool takesRounds = mojette::TakesRounds(coder);
        const std::vector<int> settings = takesRounds ? std::vector<int>{1, 3} : std::vector<int>{0, 1};
        for (const int mode : settings) {
            if (coder == mojette::Coder::ctxcodec || !codec::WritesFile(coder, mode)) continue;
            const mojette::CoderRequest request{coder, kSide, kSide, kN, mode, 0};
            const double estimate = BestSeconds([&] { mojette::RunCoder(request, view, Outputs::Silent()); });
            std::vector<std::uint8_t> file;
            const double encode = BestSeconds([&] { file = codec::EncodeImage(request, pixels.data()); });
            const double decode = BestSeconds([&] { codec::DecodeImage(file); });
            const char* setting = takesRounds ? (mode == 1 ? "1 rnd" : "3 rnd") : mode ? "inter" : "intra";
            std::printf("%-10s %-5s %9.3f %8.2f %8.2f %9zu\n", mojette::CoderName(coder), setting, estimate,
                        encode / estimate, decode / estimate, file.size());
        }
    }
}
