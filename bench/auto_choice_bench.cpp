// The encoder's own choice against the choice it prunes: per image, the
// file of --coder auto (estimates first, then the files they let through)
// beside the smallest file of every setting coded, its bytes as a ratio of
// that one's (the choice promises at most 1.01 on natural images), the files
// each coded and the seconds each took in process, on every thread.
//
//   build/bin/auto_choice_bench IMAGE.pgm ...   (default: data/camera.pgm)
//   build/bin/auto_choice_bench /work/corpus/*.pgm
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/auto_choice.hpp"
#include "codec/container.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"

namespace {

std::string SettingText(const codec::AutoChoice& c) {
    const mojette::CoderRequest& r = c.request;
    if (c.peelOrder) return "peel N=" + std::to_string(r.N);
    std::string text = std::string(mojette::CoderName(r.coder)) + " N=" + std::to_string(r.N);
    if (r.coder == mojette::Coder::ctxcodec) return text + " " + std::to_string(r.modeOrRounds) + "r";
    return text + (r.modeOrRounds == codec::kIntraMode ? " INTRA" : " INTER");
}

struct Timed {
    codec::AutoChoice choice;
    double seconds = 0;
};

Timed Choose(const std::vector<int>& pixels, const PgmHeader& h, bool everySetting) {
    codec::AutoLimits limits;
    limits.everySetting = everySetting;
    const auto start = std::chrono::steady_clock::now();
    Timed t{codec::EncodeAuto(pixels, h.width, h.height, h.maxval, limits), 0};
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty()) paths.push_back(MOJETTE_SOURCE_DIR "/data/camera.pgm");
    std::printf("%-24s %10s %10s %7s %6s %8s %8s  %-22s %s\n", "image", "pruned B", "every B", "ratio", "files",
                "pruned s", "every s", "pruned choice", "every-setting choice");
    double worst = 0, sumPruned = 0, sumEvery = 0;
    int files = 0, settings = 0;
    for (const std::string& path : paths) {
        try {
            const PgmHeader h = PeekPGMHeader(path.c_str());
            std::vector<int> pixels(static_cast<std::size_t>(h.width) * h.height);
            ReadPGM(path.c_str(), pixels.data(), static_cast<long>(pixels.size()), LineSink::Silent());
            const Timed pruned = Choose(pixels, h, false);
            const Timed every = Choose(pixels, h, true);
            const double ratio =
                static_cast<double>(pruned.choice.file.size()) / static_cast<double>(every.choice.file.size());
            worst = std::max(worst, ratio);
            sumPruned += pruned.seconds;
            sumEvery += every.seconds;
            files += pruned.choice.tried;
            settings += every.choice.tried;
            const std::string name = path.substr(path.find_last_of('/') + 1);
            std::printf("%-24s %10zu %10zu %7.4f %3d/%-2d %8.3f %8.3f  %-22s %s\n", name.c_str(),
                        pruned.choice.file.size(), every.choice.file.size(), ratio, pruned.choice.tried,
                        every.choice.tried, pruned.seconds, every.seconds, SettingText(pruned.choice).c_str(),
                        SettingText(every.choice).c_str());
        } catch (const FatalError& e) {
            std::printf("%s: %s", path.c_str(), e.what());
        }
    }
    std::printf("worst ratio %.4f; files coded %d of %d; seconds %.3f against %.3f\n", worst, files, settings,
                sumPruned, sumEvery);
    return 0;
}
